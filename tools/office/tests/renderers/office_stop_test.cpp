// Stopping a render while the office suite converts: the call ends with
// the stop message and no process of the suite stays behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/renderers/render_tool.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;

// Processes whose command line names `marker`.
int processesMentioning(const std::string& marker) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline(65536, '\0');
    in.read(cmdline.data(), static_cast<std::streamsize>(cmdline.size()));
    cmdline.resize(static_cast<std::size_t>(in.gcount()));
    if (cmdline.find(marker) != std::string::npos && cmdline.find("soffice") != std::string::npos) ++count;
  }
  return count;
}

TEST(RenderToolStop, StoppingMidConversionEndsTheSuite) {
  const char* path = std::getenv("PATH");
  const auto soffice = OfficeProcess::locateSoffice(path ? std::optional<std::string>(path) : std::nullopt);
  if (!soffice || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office suite or no sandbox";

  corvane::testing::TempDir dir;
  const fs::path work = fs::canonical(dir.path());
  // A name no other render shares: the suite's command line names the
  // document's copy, which it converts in a folder of its own.
  const std::string document = "verslag-" + work.filename().string() + ".docx";
  std::ofstream(work / document, std::ios::binary) << DocxWriter({}, "Corvane").document("# Verslag\n\nTekst.\n");
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  agent::ToolContext context(agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "nl", false, agent::Workspace(work),
                             store, nullptr, std::nullopt, agent::CommandAdminPolicy{}, approvals, agent::ThreadState{},
                             [](agent::AgentEvent) {});
  std::stop_source stop;
  context.setStopToken(stop.get_token());
  RenderToolOptions options;
  options.soffice = [soffice] { return soffice; };

  std::string outcome;
  std::thread render([&] {
    try {
      renderLocalDocument(core::JSONValue::object({{"path", "/" + document}}), context, options);
      outcome = "finished";
    } catch (const ToolsOfficeError& e) {
      outcome = e.message();
    } catch (const std::exception& e) {
      outcome = std::string("other: ") + e.what();
    }
  });

  // Wait for the suite to be running (bounded, so a machine where it never
  // starts fails instead of hanging), then stop the call.
  const std::string marker = sanitizedRenderName(document);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    seen = processesMentioning(marker) > 0;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.request_stop();
  render.join();

  if (!seen && outcome == "finished") GTEST_SKIP() << "the conversion ended before it could be stopped";
  ASSERT_TRUE(seen) << outcome;
  if (outcome == "finished") GTEST_SKIP() << "the conversion ended as the stop came";
  EXPECT_EQ(outcome, "LibreOffice is gestopt.");
  EXPECT_EQ(processesMentioning(marker), 0) << "a process of the suite outlived the stop";
}

}  // namespace
}  // namespace corvane::office
