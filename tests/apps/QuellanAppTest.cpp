// The real quellan binary, run as a player or CI would, bounded in time.
#include <gtest/gtest.h>

#include <string>

#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

testing_support::CommandResult RunQuellan(const std::string& arguments, const std::string& environment = "") {
  // Both strings are pasted in unquoted, so a value with spaces must bring its own quotes, as the
  // --exec script below does.
  return testing_support::RunCommand((environment.empty() ? "" : "env " + environment + " ") +
                                     testing_support::BuiltBinary("apps/quellan/quellan") + " " + arguments);
}

TEST(QuellanApp, RunsALevelHeadlessForAFixedNumberOfFrames) {
  testing_support::TempDirectory profile;
  auto result = RunQuellan("--headless --level blightmoor --frames 100 --profile " + profile.Path().string() +
                           " --exec \"echo ready; list\"");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // The word comes from the script's echo, so this also checks that --exec ran, which the exit
  // code alone would not show.
  EXPECT_NE(result.output.find("ready"), std::string::npos) << result.output;
}

TEST(QuellanApp, CheckContentNamesTheFileAndPathOfABrokenTemplate) {
  testing_support::TempDirectory content;
  // The JSON itself is well formed; only the component type is unknown, so the error has to come
  // from checking the template's contents.
  content.Write("templates/items/bad.json", R"({"name": "Bad", "components": [{"type": "Nope"}]})");
  auto result = RunQuellan("--check-content", "QUELLAN_CONTENT=" + content.Path().string());
  EXPECT_NE(result.exitCode, 0);
  // The path reads as key "components", element 0, key "type", which is where "Nope" stands in the
  // template above.
  EXPECT_NE(result.output.find("templates/items/bad.json: /components/0/type: unknown component type 'Nope'"),
            std::string::npos)
      << result.output;
}

TEST(QuellanApp, AMissingLevelFailsWithAReason) {
  testing_support::TempDirectory profile;
  auto result = RunQuellan("--headless --level nowhere --frames 1 --profile " + profile.Path().string());
  EXPECT_NE(result.exitCode, 0);
  // A crash would also exit nonzero; the message ties the failure to the level's name.
  EXPECT_NE(result.output.find("Level 'nowhere' could not be loaded"), std::string::npos) << result.output;
}

}  // namespace
