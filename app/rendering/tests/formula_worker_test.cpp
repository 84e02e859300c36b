// Formulas typeset in the background: the Markdown view shows a formula's
// LaTeX first and its picture once the renderer's worker has it, without
// the GUI thread waiting for the typesetter.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <QSignalSpy>

#include "formula_svg.h"
#include "rendering/markdown_model.h"
#include "rendering/math_renderer.h"
#include "rendering/mathjax_process.h"

namespace corvane::rendering {
namespace {

using fixture::kSvg;

// Counts its calls (made on the renderer's worker) and refuses "bad".
class CountingTypesetter : public MathTypesetter {
 public:
  explicit CountingTypesetter(std::atomic<int>& calls) : calls_(calls) {}
  std::optional<std::string> typeset(const std::string& latex, bool) override {
    ++calls_;
    if (latex == "bad") return std::nullopt;
    return std::string(kSvg);
  }

 private:
  std::atomic<int>& calls_;
};

TEST(FormulaWorker, RequestTypesetsInTheBackgroundAndReportsOnce) {
  std::atomic<int> calls = 0;
  MathRenderer renderer(std::make_unique<CountingTypesetter>(calls));
  QSignalSpy finished(&renderer.events(), &FormulaEvents::finished);

  EXPECT_FALSE(renderer.request("x", false, false, 14));
  // Asked again while on its way (the worker may also be done already):
  // typeset once either way.
  (void)renderer.request("x", false, false, 14);
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_EQ(finished.at(0).at(0).toString().toStdString(), MathRenderer::cacheKey(false, 14, false, "x"));
  EXPECT_TRUE(finished.at(0).at(1).toBool());
  const auto image = renderer.request("x", false, false, 14);
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->width, 2.731 * 14 + 4, 0.01);
  EXPECT_EQ(calls.load(), 1);

  // A failure is reported, then left as LaTeX rather than asked for again.
  EXPECT_FALSE(renderer.request("bad", false, false, 14));
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_FALSE(finished.last().at(1).toBool());
  EXPECT_FALSE(renderer.request("bad", false, false, 14));
  EXPECT_EQ(calls.load(), 2);
  // The waiting render() still tries it, as before.
  EXPECT_FALSE(renderer.render("bad", false, false, 14));
  EXPECT_EQ(calls.load(), 3);
}

// Typesets only once let through; says when a formula has reached it.
class GatedTypesetter : public MathTypesetter {
 public:
  GatedTypesetter(std::atomic<int>& calls, std::promise<void>& reached, std::shared_future<void> open)
      : calls_(calls), reached_(reached), open_(std::move(open)) {}
  std::optional<std::string> typeset(const std::string&, bool) override {
    if (++calls_ == 1) reached_.set_value();
    open_.wait();
    return std::string(kSvg);
  }

 private:
  std::atomic<int>& calls_;
  std::promise<void>& reached_;
  std::shared_future<void> open_;
};

// The shared renderer closes while the application goes: the formula being
// typeset ends, the queued ones are not drawn (drawing needs Qt Gui, which
// ends before the static renderer does).
TEST(FormulaWorker, ClosingWaitsForTheFormulaBeingTypesetAndDrawsNoneOfTheQueuedOnes) {
  std::atomic<int> calls = 0;
  std::promise<void> reached;
  std::promise<void> open;
  MathRenderer renderer(std::make_unique<GatedTypesetter>(calls, reached, open.get_future().share()));
  EXPECT_FALSE(renderer.request("a", false, false, 14));
  reached.get_future().wait();  // "a" is being typeset
  EXPECT_FALSE(renderer.request("b", false, false, 14));
  EXPECT_FALSE(renderer.request("c", false, false, 14));

  std::atomic<bool> closed = false;
  std::thread closer([&] {
    renderer.close();
    closed = true;
  });
  while (!renderer.closed()) std::this_thread::yield();
  open.set_value();
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(renderer.render("d", false, false, 14));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(renderer.cachedImage(MathRenderer::cacheKey(false, 14, false, "b")));
}

TEST(FormulaWorker, MarkdownBlocksShowLatexThenThePictureOfTheirOwnFormula) {
  std::atomic<int> calls = 0;
  // The typesetter waits until the LaTeX has been seen, so it shows first.
  std::promise<void> reached;
  std::promise<void> open;
  MathRenderer::shared().setTypesetter(std::make_unique<GatedTypesetter>(calls, reached, open.get_future().share()));
  MarkdownModel model;
  QSignalSpy changed(model.blockList(), &QAbstractItemModel::dataChanged);
  QSignalSpy finished(&MathRenderer::shared().events(), &FormulaEvents::finished);
  model.setSource("No formula here.\n\nThe area is $A = \\pi r^2$ exactly.");
  ASSERT_EQ(model.blocks().size(), 2);
  const QString before = model.blocks()[1].toMap()["html"].toString();
  EXPECT_FALSE(before.contains("<img")) << before.toStdString();
  EXPECT_TRUE(before.contains("\\pi")) << before.toStdString();

  open.set_value();
  ASSERT_TRUE(finished.wait(5000));
  if (changed.isEmpty()) {
    ASSERT_TRUE(changed.wait(5000));  // the queued rebuild
  }
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);  // only the block with the formula
  EXPECT_TRUE(model.blocks()[1].toMap()["html"].toString().contains("<img src=\"image://corvanemath/"));
  // The blocks equal a fresh conversion, now that the picture is cached.
  EXPECT_EQ(model.blocks(), MarkdownModel::blocksOf(model.source(), false));
  EXPECT_EQ(calls.load(), 1);
  MathRenderer::shared().setTypesetter(
      std::make_unique<MathJaxProcess>(MathJaxProcess::defaultProgram(), MathJaxProcess::defaultBundle()));
}

}  // namespace
}  // namespace corvane::rendering
