// The test vault's document store: names are found in any case through its
// index, whichever way the list changed, and a change of one document or a
// batch of new ones takes effect whole or not at all.

#include "testvault/TestVaultDocuments.h"

#include <gtest/gtest.h>

namespace {

// Builds a document with only a name and, optionally, an owner; every other field keeps its
// default.
TestVaultDocument document(const QString& name, const QString& owner = QString())
{
    TestVaultDocument d;
    d.Name = name;
    d.Owner = owner;
    return d;
}

// Lists the names in the store's own order, so a test can check where additions land as well as
// which names are present.
QStringList names(const TestVaultDocuments& store)
{
    QStringList list;
    for (const TestVaultDocument& d : store.Documents())
        list.append(d.Name);
    return list;
}

} // namespace

TEST(TestVaultDocuments, ChangingOneDocumentKeepsItOnlyWhenTheChangeSucceeds)
{
    TestVaultDocuments store;
    ASSERT_EQ(store.AddDocument(document("a.tvrprt", "ann")), 0);
    ASSERT_EQ(store.AddDocument(document("b.tvrprt")), 0);

    // The lookup ignores case, so "A.TVRPRT" reaches "a.tvrprt". The callback edits the owner but
    // returns 7; ChangeDocument hands that 7 back and discards the edit, as the next check shows.
    EXPECT_EQ(store.ChangeDocument("A.TVRPRT", false,
                                   [](TestVaultDocument& d, bool created) {
                                       EXPECT_FALSE(created);
                                       d.Owner = "bob";
                                       return 7;
                                   }),
              7);
    TestVaultDocument found;
    ASSERT_TRUE(store.FindDocument("a.tvrprt", &found));
    EXPECT_EQ(found.Owner, "ann") << "a refused change leaves the document as it was";

    EXPECT_EQ(store.ChangeDocument("a.TVRPRT", false,
                                   [](TestVaultDocument& d, bool) {
                                       d.Owner = "bob";
                                       return 0;
                                   }),
              0);
    ASSERT_TRUE(store.FindDocument("a.tvrprt", &found));
    EXPECT_EQ(found.Owner, "bob");

    // Without the create flag an unknown name yields kUnknownDocument.
    EXPECT_EQ(store.ChangeDocument("c.tvrprt", false, [](TestVaultDocument&, bool) { return 0; }),
              TestVaultDocuments::kUnknownDocument);
    // With the create flag the callback works on a new document, and returning 5 refuses it, so
    // nothing is added.
    EXPECT_EQ(store.ChangeDocument("c.tvrprt", true, [](TestVaultDocument&, bool) { return 5; }), 5);
    EXPECT_FALSE(store.FindDocument("c.tvrprt", nullptr)) << "a refused new document is not added";
    // This time the callback sees created set and the name already filled in; returning 0 keeps
    // the document.
    EXPECT_EQ(store.ChangeDocument("c.tvrprt", true,
                                   [](TestVaultDocument& d, bool created) {
                                       EXPECT_TRUE(created);
                                       EXPECT_EQ(d.Name, "c.tvrprt");
                                       return 0;
                                   }),
              0);
    // The created document is appended after the existing ones.
    EXPECT_EQ(names(store), QStringList({"a.tvrprt", "b.tvrprt", "c.tvrprt"}));
    // A name that differs from a stored one only in case counts as taken.
    EXPECT_EQ(store.AddDocument(document("C.tvrprt")), TestVaultDocuments::kDocumentExists);
}

TEST(TestVaultDocuments, NamesAreFoundAfterTheWholeListChanged)
{
    TestVaultDocuments store;
    for (const char* name : {"a.tvrprt", "b.tvrprt", "c.tvrprt"})
        ASSERT_EQ(store.AddDocument(document(name)), 0);
    // Taken out of the middle and renamed: the rows behind move up.
    ASSERT_EQ(store.Update([](QList<TestVaultDocument>& all) {
        all.removeAt(0);
        all[0].Name = "renamed.tvrprt";
        return 0;
    }),
              0);
    TestVaultDocument found;
    EXPECT_FALSE(store.FindDocument("a.tvrprt", nullptr));
    EXPECT_FALSE(store.FindDocument("b.tvrprt", nullptr));
    ASSERT_TRUE(store.FindDocument("RENAMED.tvrprt", &found));
    EXPECT_EQ(found.Name, "renamed.tvrprt");
    ASSERT_TRUE(store.FindDocument("c.tvrprt", &found));
    EXPECT_EQ(found.Name, "c.tvrprt");

    // A change of one document that renames it.
    ASSERT_EQ(store.ChangeDocument("c.tvrprt", false,
                                   [](TestVaultDocument& d, bool) {
                                       d.Name = "d.tvrprt";
                                       return 0;
                                   }),
              0);
    EXPECT_FALSE(store.FindDocument("c.tvrprt", nullptr));
    EXPECT_TRUE(store.FindDocument("D.tvrprt", nullptr));

    // Clear drops the index with the list, so the name can be added again.
    store.Clear();
    EXPECT_FALSE(store.FindDocument("d.tvrprt", nullptr));
    EXPECT_EQ(store.AddDocument(document("d.tvrprt")), 0);
}

TEST(TestVaultDocuments, ABatchOfNewDocumentsIsAddedWholeOrNotAtAll)
{
    TestVaultDocuments store;
    ASSERT_EQ(store.AddDocument(document("a.tvrprt")), 0);
    // One clash with a stored name, ignoring case, refuses the whole batch, so "x.tvrprt" is not
    // added either.
    EXPECT_EQ(store.AddDocuments({document("x.tvrprt"), document("A.tvrprt")}), TestVaultDocuments::kDocumentExists);
    // Two entries of the batch that clash with each other, ignoring case, are refused as well.
    EXPECT_EQ(store.AddDocuments({document("x.tvrprt"), document("X.TVRPRT")}), TestVaultDocuments::kDocumentExists);
    EXPECT_EQ(names(store), QStringList({"a.tvrprt"}));
    // An accepted batch is appended in the order it was given.
    EXPECT_EQ(store.AddDocuments({document("x.tvrprt"), document("y.tvrprt")}), 0);
    EXPECT_EQ(names(store), QStringList({"a.tvrprt", "x.tvrprt", "y.tvrprt"}));
    EXPECT_TRUE(store.FindDocument("Y.tvrprt", nullptr));
}
