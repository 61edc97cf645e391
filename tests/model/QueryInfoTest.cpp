/*
 * Tests how GetQueryValue answers a QueryParams triple at each layer of a document, revision,
 * configuration and referenced-item chain. A layer either answers from its own fields or forwards
 * the query to its parent query. In these cases the first number picks the layer (1 document, 2
 * revision, 3 configuration, 4 referenced item), the second picks the field, and the third is the
 * mode. Mode 1 answers at the matching layer, mode 3 asks the enclosing configuration, and modes 0
 * and 2 give nothing below the document.
 */
#include "model/kestConfigInfo.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestItemInfo.h"

#include <gtest/gtest.h>

namespace {

// Document D (project P), revision A, configuration Default holding a
// reference to bolt (revision B, project Lib) in its configuration M6.
struct Chain
{
    kestDocumentInfo2 document;
    kestDocRevInfo2* revision;
    kestConfigEntry* outer;
    kestItemEntry* item;
    kestConfigEntry* inner;

    // Each layer is created through its parent's Add call, which links it to that parent.
    Chain()
    {
        document.SetDoc("D");
        document.SetProject("P");
        revision = document.AddRevision("A");
        outer = revision->GetConfigInfo()->AddEntry();
        outer->SetName("Default");
        item = outer->GetRefList(true)->AddEntry();
        // The item's document is "bolt", its revision "B", and its project "Lib" in the fifth
        // argument.
        item->SetValues("bolt", "B", "", "", "Lib", "", 0);
        inner = item->GetConfigInfo()->AddEntry();
        inner->SetName("M6");
    }
};

} // namespace

TEST(QueryInfo, EachLayerAnswersItsOwnFieldsAndPassesTheRestUp)
{
    Chain c;
    kestPropertyInfo* props = c.outer->GetPropertyInfo(true);
    struct Case
    {
        const char* name;
        QueryInfo* asked;
        QueryParams query;
        QString expected;
    };
    // For example, {3, 3, 3} from the inner configuration skips M6 and answers with the enclosing
    // Default. The same query from the outer configuration has nothing above it and answers empty.
    const Case cases[] = {
        {"own configuration", c.inner, {3, 3, 1}, "M6"},
        {"enclosing configuration", c.inner, {3, 3, 3}, "Default"},
        {"no enclosing configuration", c.outer, {3, 3, 3}, ""},
        {"revision from deep inside", c.inner, {2, 1, 1}, "A"},
        {"document name", c.inner, {1, 0, 1}, "D"},
        {"project", c.inner, {1, 2, 1}, "P"},
        {"referenced document", c.inner, {4, 0, 1}, "bolt"},
        {"referenced revision", c.inner, {4, 1, 1}, "B"},
        {"other field at the revision stops there", c.inner, {2, 0, 1}, ""},
        {"mode 0 answers nothing", c.inner, {2, 1, 0}, ""},
        {"mode 2 answers nothing", c.inner, {2, 1, 2}, ""},
        {"the document answers any mode but 0", &c.document, {1, 0, 2}, "D"},
        {"the document never passes up", &c.document, {2, 1, 1}, ""},
        {"a property list only passes up", props, {3, 3, 1}, "Default"},
        {"the history only passes up", c.document.GetHistoryInfo(), {1, 0, 1}, "D"},
        {"an item list passes mode 3 nowhere", c.outer->GetRefList(false), {1, 0, 3}, ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.asked->GetQueryValue(k.query), k.expected) << k.name;

    DocRevProject names;
    // Even from inside the referenced item, the names come from the top-level document D, revision
    // A and project P, not from bolt.
    c.inner->GetDocRevProject(names);
    EXPECT_EQ(names.m_Document, "D");
    EXPECT_EQ(names.m_Revision, "A");
    EXPECT_EQ(names.m_Project, "P");
}

TEST(QueryInfo, ParentLinks)
{
    kestDocRevInfo2 orphan;
    // A revision with no document above it answers a document query with an empty string.
    EXPECT_EQ(orphan.GetConfigInfo()->AddEntry()->GetQueryValue({1, 0, 1}), "");

    kestConfigInfo list;
    kestConfigEntry* entry = list.AddEntry();
    // Making an entry its own parent is refused with nullptr and leaves the list as parent. A
    // valid change returns the previous parent.
    EXPECT_EQ(entry->SetParentQuery(entry), nullptr);
    EXPECT_EQ(entry->GetParentQuery(), &list);
    kestConfigInfo other;
    EXPECT_EQ(entry->SetParentQuery(&other), &list);

    QueryParams unset;
    // Default-constructed params are inactive, while mode 3 counts as active.
    EXPECT_TRUE(unset.IsInactiveMode());
    EXPECT_FALSE(unset.IsActiveMode());
    EXPECT_TRUE(QueryParams(1, 0, 3).IsActiveMode());
}
