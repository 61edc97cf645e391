// The references the test vault's tree shows below a document: plain nodes,
// wherever the referenced document lies, and a link only where a document is
// shown a second time below the same document.

#include "operations/CopyProjectFixtures.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultTree.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One line per node below the root, indented by level, "*" after a link.
void outline(const TestVaultTreeNode& node, int level, QStringList& lines)
{
    for (const TestVaultTreeNode& child : node.Children) {
        lines.append(QString(2 * level, QLatin1Char(' ')) + child.Name + (child.LinkFlag1 ? "*" : ""));
        outline(child, level + 1, lines);
    }
}

} // namespace

TEST(TestVaultTreeReferences, AReferenceIsAPlainNodeAndOnlyADocumentShownAgainIsALink)
{
    TestVaultState state;
    state.AddProject("Plant");
    state.AddProject("Parts");
    // pump uses frame and shaft (of another project); frame uses shaft too
    // and, through a loop, pump.
    for (const TestVaultDocument& d :
         {CopySourceDocument("pump.tvrasm", "Plant", {"frame.tvrasm", "shaft.tvrprt"}),
          CopySourceDocument("frame.tvrasm", "Plant", {"shaft.tvrprt", "pump.tvrasm"}),
          CopySourceDocument("shaft.tvrprt", "Parts")})
        ASSERT_EQ(state.Documents().AddDocument(d), 0);
    QStringList lines;
    outline(TestVaultTree::FromVault(state), 0, lines);
    EXPECT_EQ(lines, (QStringList{"Plant",
                                  "  pump.tvrasm",
                                  "    frame.tvrasm",
                                  "      shaft.tvrprt",
                                  "      pump.tvrasm*",
                                  "    shaft.tvrprt*",
                                  "  frame.tvrasm",
                                  "    shaft.tvrprt",
                                  "    pump.tvrasm",
                                  "      frame.tvrasm*",
                                  "      shaft.tvrprt*",
                                  "Parts",
                                  "  shaft.tvrprt"}))
        << lines.join('\n').toStdString();
}
