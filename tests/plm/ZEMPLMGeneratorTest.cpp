// Generated repositories: the asked size and shape, reproducible from the seed.
#include "host/plm/ZEMPLMGenerator.h"

#include <gtest/gtest.h>

#include "host/plm/ZEMPLMJsonExport.h"
#include "host/plm/ZEMPLMRepository.h"
#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

// Each test generates a repository into a scratch file and judges it by reading it back, either
// through a session or as exported JSON.
class Generator : public ZEMLeakCheckedTest {};

// Depth counts levels below the root, so a lone root has depth 0. Fanout is the largest number of
// children found under one node.
struct Shape {
  int Nodes = 0, Depth = 0, Fanout = 0;
};

// Visits the tree depth first and adds to the same shape all the way down; start it with a fresh
// shape and depth 0.
void Measure(ZEMBaseUnknown* node, int depth, Shape& shape) {
  ++shape.Nodes;
  shape.Depth = std::max(shape.Depth, depth);
  auto children = Children(node);
  shape.Fanout = std::max(shape.Fanout, static_cast<int>(children.size()));
  for (auto& child : children) Measure(child, depth + 1, shape);
}

// The settings are nodes, depth, fan-out and seed. The node count must be met exactly, while depth
// and fan-out are upper limits. Two cases sit on the edge: a single root with depth 0, and 1000
// nodes in depth 1, which fit only as a root with 999 children.
TEST_F(Generator, SizeDepthAndFanoutAsAsked) {
  struct Case {
    ZEMPLMGenerator::Settings settings;
  } cases[] = {{{1, 0, 1, 1}}, {{500, 3, 8, 2}}, {{2000, 12, 3, 3}}, {{1000, 1, 999, 4}}};
  for (const Case& c : cases) {
    QString path = ScratchPath("generated.db");
    ZEMUnicodeString error;
    ASSERT_TRUE(ZEMPLMGenerator::Generate(path, c.settings, error)) << error.ToUtf8();
    ZEMPLMSession* session = nullptr;
    ASSERT_EQ(ZEMPLMSession::Open(path, session, error), S_OK) << error.ToUtf8();
    ZEMListValZEMString shapes{"GenShape"};
    ASSERT_EQ(session->Complete(shapes, {}), S_OK);
    EXPECT_EQ(static_cast<std::int64_t>(session->GetLoadedNodeCount()), c.settings.Nodes);
    ZEMBaseUnknown_var root;
    session->GetRootNode(root);
    Shape shape;
    Measure(root, 0, shape);
    EXPECT_EQ(shape.Nodes, c.settings.Nodes);
    EXPECT_LE(shape.Depth, c.settings.Depth);
    EXPECT_LE(shape.Fanout, c.settings.Fanout);
    // The root reference is dropped before the session is closed and released.
    root = nullptr;
    session->Close();
    session->Release();
  }
}

TEST_F(Generator, SameSeedSameStructure) {
  // Compares the exported text, so equal seeds must agree in content and order alike.
  auto exported = [](std::uint64_t seed) {
    QString path = ScratchPath("seeded.db");
    ZEMUnicodeString error;
    EXPECT_TRUE(ZEMPLMGenerator::Generate(path, {300, 4, 5, seed}, error));
    auto repository = ZEMPLMRepositoryFactory::OpenForReading(path, {}, error);
    std::string text;
    EXPECT_TRUE(repository && ZEMPLMJsonExport::ExportText(*repository, text, error));
    return text;
  };
  EXPECT_EQ(exported(7), exported(7));
  EXPECT_NE(exported(7), exported(8));
}

TEST_F(Generator, ImpossibleShapeIsRefused) {
  ZEMUnicodeString error;
  // Depth 2 with fan-out 3 holds at most 1 + 3 + 9 = 13 nodes, far fewer than 100.
  EXPECT_FALSE(ZEMPLMGenerator::Generate(ScratchPath("none.db"), {100, 2, 3, 1}, error));
  EXPECT_EQ(error.ToUtf8(), "cannot fit 100 nodes in depth 2 with fan-out 3");
}
}  // namespace
