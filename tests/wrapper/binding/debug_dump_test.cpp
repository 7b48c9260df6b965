// Debug dumps: indentation and nesting by (debug_subs, debug_level), the
// continuation into the base type, value forms and Null lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/wrapper/node_kinds.h"
#include "toolkit/runtime.h"

namespace {

using namespace quarvel;
using nodes::TNode;
using nodes::TPivotNode;

class DebugDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nodes::ResetWorld();
    toolkit::SetDebugLogSink([this](const std::string& line) { log_.push_back(line); });
    Pivot* p = qvCreatePivot(nullptr);
    Pivot* c = qvCreatePivot(p);
    qvNameEntity(p, "lamp");
    qvPositionEntity(p, 115.0f, 0.0f, 0.0f, 0);
    qvEntityOrder(p, -56);
    child_ = TPivotNode::CreateObject(c);
    node_ = TPivotNode::CreateObject(p);
  }
  void TearDown() override {
    toolkit::SetDebugLogSink(nullptr);
    nodes::ResetWorld();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }
  // The lines of a TNode dump under the given prefix, nested lines not included.
  std::vector<std::string> NodeLines(const std::string& pre, const Ref<TNode>& n) const {
    return {pre + " Entity instance: " + AddressText(n->instance),
            pre + " order: -56",
            pre + " pick_mode: 0",
            pre + " low_order_byte: 200",
            pre + " px: 115.000000",
            pre + " name: lamp",
            pre + " class_name: Pivot"};
  }
  static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  std::vector<std::string> MatrixLines(const std::string& pre) const {
    const std::string m = AddressText(node_->mat->instance);
    return {pre + " Matrix instance: " + m,
            pre + " grid[0,0] = 1.00000000 [0,1] = 0.00000000 [0,2] = 0.00000000 [0,3] = 0.00000000",
            pre + " grid[1,0] = 0.00000000 [1,1] = 1.00000000 [1,2] = 0.00000000 [1,3] = 0.00000000",
            pre + " grid[2,0] = 0.00000000 [2,1] = 0.00000000 [2,2] = 1.00000000 [2,3] = 0.00000000",
            pre + " grid[3,0] = 115.000000 [3,1] = 0.00000000 [3,2] = 0.00000000 [3,3] = 1.00000000",
            ""};
  }

  std::vector<std::string> log_;
  Ref<TPivotNode> node_, child_;
};

TEST_F(DebugDumpTest, IndentationNestingAndContinuationFollowTheTwoArguments) {
  const std::string root = AddressText(TNode::root_ent()->instance);
  const std::string mat = AddressText(node_->mat->instance);
  const std::string kid = AddressText(child_->instance);
  const std::vector<std::string> object_lines_flat = {" parent: " + root, " mat: " + mat,
                                                      " child_list: " + kid};

  // (0, 0): no indentation, no nesting, a kind stops after its own part.
  node_->DebugFields(0, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{" Pivot instance: " + AddressText(node_->instance), ""}));

  // (0, 1): the kind's own lines flush left, the base's indented by two blanks.
  node_->DebugFields(0, 1);
  EXPECT_EQ(Take(), Join({{" Pivot instance: " + AddressText(node_->instance), ""},
                          NodeLines("  ", node_),
                          {"   parent: " + root, "   mat: " + mat, "   child_list: " + kid, ""}}));

  // (0, 0) on the base type: its lines only, no nested dumps.
  node_->TNode::DebugFields(0, 0);
  EXPECT_EQ(Take(), Join({NodeLines("", node_), object_lines_flat, {""}}));

  // (1, 0): each object line followed by the object's dump, two blanks in.
  node_->TNode::DebugFields(1, 0);
  EXPECT_EQ(Take(), Join({NodeLines("", node_),
                          {" parent: " + root, "   Pivot instance: " + root, ""},
                          {" mat: " + mat}, MatrixLines("  "),
                          {" child_list: " + kid, "   Pivot instance: " + kid, "", ""}}));

  // (2, 0): two blanks for the receiver, four for what it holds.
  node_->TNode::DebugFields(2, 0);
  const std::vector<std::string> got = Take();
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(got[0], "   Entity instance: " + AddressText(node_->instance));
  EXPECT_EQ(got[7], "   parent: " + root);
  EXPECT_EQ(got[8], "     Pivot instance: " + root);

  // (1, 1): nested kinds continue into their base, one step further in.
  node_->DebugFields(1, 1);
  const std::vector<std::string> nested = Take();
  ASSERT_GE(nested.size(), 3u);
  EXPECT_EQ(nested[0], " Pivot instance: " + AddressText(node_->instance));
  EXPECT_EQ(nested[1], "");
  EXPECT_EQ(nested[2], "   Entity instance: " + AddressText(node_->instance));
  // The child line is followed by the child's pivot part, then its entity part further in.
  const auto child_line = std::find(nested.begin(), nested.end(), "   child_list: " + kid);
  ASSERT_NE(child_line, nested.end());
  ASSERT_LT(child_line + 3, nested.end());
  EXPECT_EQ(*(child_line + 1), "     Pivot instance: " + kid);
  EXPECT_EQ(*(child_line + 2), "");
  EXPECT_EQ(*(child_line + 3), "       Entity instance: " + kid);
  // The node's dump runs once: its child's parent line and its parent's
  // child line do not start it again.
  EXPECT_EQ(std::count_if(nested.begin(), nested.end(),
                          [&](const std::string& l) {
                            return l.find("Entity instance: " + AddressText(node_->instance)) !=
                                   std::string::npos;
                          }),
            1);
}

TEST_F(DebugDumpTest, UnboundMembersAndNullObjectsHaveTheirOwnLines) {
  TPivotNode unbound;
  unbound.TNode::DebugFields(0, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{" Entity instance: 0", " order: Null",
                                              " pick_mode: Null", " low_order_byte: Null",
                                              " px: Null", " name: Null", " class_name: Null",
                                              " parent: 0", " mat: 0", ""}));
  // Element lines and indexed lines of the writer.
  const std::int32_t ints[4] = {7, -1, 2, 3};
  const DumpWriter dump(0, 2);
  dump.Address("Viewport", ints);
  dump.IndexedLines("Viewport", ints, 4);
  dump.Elements("tris", ints, 3);
  dump.Elements("none", static_cast<const float*>(nullptr), 2);
  dump.Address("none", nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "   Viewport: " + AddressText(ints), "   Viewport[0] = 7",
                        "   Viewport[1] = -1", "   Viewport[2] = 2", "   Viewport[3] = 3",
                        "   tris[0] = 7 [1] = -1 [2] = 2", "   none: Null"}));
}

// Switches the process to a locale that writes a decimal comma: an installed
// one, or one compiled into the directory dir when localedef is there.
bool UseCommaLocale(const std::string& dir) {
  const auto comma = [] {
    const std::lconv* lc = std::localeconv();
    return lc != nullptr && std::string(lc->decimal_point) == ",";
  };
  for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
    if (std::setlocale(LC_ALL, n) != nullptr && comma()) return true;
  const std::string cmd = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                          "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && comma()) return true;
  unsetenv("LOCPATH");
  return false;
}

TEST_F(DebugDumpTest, FloatsKeepTheirPointUnderACommaDecimalLocale) {
  const std::string old = std::setlocale(LC_ALL, nullptr);
  const std::filesystem::path locales = testfs::FreshScratchDir("lb_locales_", false);
  if (!UseCommaLocale(locales.string())) {
    std::setlocale(LC_ALL, old.c_str());
    std::filesystem::remove_all(locales);
    GTEST_SKIP() << "no comma-decimal locale to be had";
  }
  char probe[32];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the locale is in force
  node_->TNode::DebugFields(0, 0);
  node_->mat->DebugFields(0, 0);
  std::setlocale(LC_ALL, old.c_str());
  unsetenv("LOCPATH");
  std::filesystem::remove_all(locales);
  const std::vector<std::string> got = Take();
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got[4], " px: 115.000000");
  EXPECT_EQ(got[11], " Matrix instance: " + AddressText(node_->mat->instance));
  EXPECT_EQ(got[15], " grid[3,0] = 115.000000 [3,1] = 0.00000000 [3,2] = 0.00000000 [3,3] = 1.00000000");
}

}  // namespace
