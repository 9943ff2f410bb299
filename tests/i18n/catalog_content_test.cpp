// The shipped catalogs, and every translatable literal of the program against the Czech one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "i18n/mo_file.h"
#include "platform/file.h"
#include "tests/i18n/literal_scanner.h"
#include "tests/i18n/mo_builder.h"

namespace lantervo {
namespace {

const char* const kCzechIds[] = {
    "  Description",
    "  Load time",
    "  Server",
    "0 - Never",
    "1 - On load error ",
    "2 - On wrong response",
    "3 - On slow load",
    "4 - On offline station",
    "A new version of Lantervo is now available. Click the download button to download new "
    "update.",
    "About",
    "Activate",
    "Activate all",
    "Active",
    "Add",
    "Add new server",
    "Allow HTTPS",
    "Application error",
    "Application notification",
    "Application settings",
    "Balloon level",
    "CTRL + ALT + W",
    "Cancel",
    "Check for update",
    "Check interval",
    "Checking...",
    "Clear log",
    "Cleared log",
    "Close",
    "Completed",
    "Completed with no errors.",
    "Completed with problems detected.",
    "Correct the following errors:",
    "Current version",
    "Dataset does not exist. File recreated.",
    "Dataset does not exist. File recreated: %s",
    "Deactivate",
    "Default configuration used",
    "Delete",
    "Do you wish to delete  %s?",
    "Download now",
    "Edit",
    "Edit server",
    "Enter server name",
    "Enter valid URL",
    "Enter valid URL for verify",
    "Enter valid interval value",
    "Enter valid timeout value",
    "Form error",
    "Generate",
    "Help",
    "Hide",
    "Hide warning",
    "Hotkey enabled",
    "Language",
    "Lastest version",
    "Load error",
    "Log",
    "Log enabled",
    "Log file",
    "New server name",
    "New version available",
    "Offline",
    "Offline!",
    "One or more websites problem. Unable to load or wrong response.",
    "Online help",
    "Processing %s...",
    "Quit",
    "Response",
    "Response enabled",
    "Response error",
    "Response of all websites OK. There was no problem.",
    "SSL certificate problem: ",
    "SSL handshake failed: ",
    "Save && use",
    "Server name",
    "Servers",
    "Settings",
    "Show",
    "Slow load",
    "Slow load '%s'",
    "Slow load '%s'. Load time %sms.",
    "Start after run",
    "Stats",
    "Status",
    "Stopped! Probably offline.",
    "The history cannot be written: %s",
    "The history file was damaged; it was moved to %s and a new one was started.",
    "The history is written again.",
    "The program's folder cannot be written; the server list and the log are kept in %s",
    "The program's folder cannot be written; the server list was copied to %s",
    "Timeout",
    "Timeout enabled",
    "Unable to check server.",
    "Unable to check servers. You are probably offline.",
    "Unable to load '%s'",
    "Unable to load '%s'. Error: %s",
    "Unable to load verifying server. Websites monitoring stopped due to offline station.",
    "Unable to load: ",
    "Unable to write configuration. Check registry access or make sure that you are running "
    "application as administrator if UAC is active.",
    "Unabled to create URL list. Application stopped!",
    "Unabled to write default configuration. Application stopped!",
    "Url",
    "Verify URL",
    "Verify enabled",
    "Verifying connection...",
    "Waiting...",
    "Wrong response '%s': %s",
    "Wrong response: ",
    "certificate has expired",
    "certificate is not trusted",
    "certificate name does not match %s",
    "connection closed by the server",
    "95th percentile load time",
    "Check now",
    "General",
    "Advanced",
    "Confirm failures",
    "0 - Off",
    "1 - One more try",
    "2 - Two more tries",
    "3 - Three more tries",
    "Notify on change",
    "Trying %s again (%s of %s)...",
    "'%s' loaded on retry %s.",
    "'%s' is back after %s",
    "'%s' is back",
    "'%s' is down: %s",
    "'%s' gives a wrong response",
    "'%s' is slow: %s ms",
    "Back up",
    "Servers changed: %s",
    "and %s more",
    "Interrupted by sleep; the servers not checked are marked offline.",
    "Waiting for the network...",
    "%s earlier outages are left out here.",
    "Availability of the whole list: %s",
    "Average load time",
    "Duration",
    "End",
    "Export CSV",
    "First failure",
    "Generated %s",
    "Lantervo report",
    "Last 24 hours",
    "Last 7 days",
    "Last 30 days",
    "No outages.",
    "Outage time",
    "Outages in the last 30 days",
    "Outages",
    "Server",
    "Start",
    "The file cannot be written: %s",
    "Uptime",
    "going on",
    "hourly 95th percentile",
    "hourly median",
    "no checks",
    "outage",
    "slow above %s ms",
    "the history cannot be read",
    "Metrics port",
    "Metrics address",
    "Enter valid metrics port (0 to 65535)",
    "Enter valid metrics address (an IP address)",
    "Metrics are served at http://%s/metrics",
    "The metrics endpoint cannot listen on %s: %s",
    "Use the system proxy",
    "The proxy type is not supported: %s",
    "The system proxy settings did not answer in time.",
    "The proxy did not accept the user name and password.",
    "The proxy asks for a user name and password; give them in the proxy address "
    "(http://user:password@proxy:port).",
    "The proxy refused the connection: %s",
    "Checks at once",
    "1 - One at a time",
    "Uptime counts the checks that loaded, slow ones included; an outage lasts from the first "
    "failed check to the next one that loaded. Load times are those of the checks that had one.",
};

std::map<std::string, std::string> Entries(const std::string& code) {
  auto mo = TMoFile::Open(test::BuiltCatalogPath(code));
  std::map<std::string, std::string> entries;
  for (std::uint32_t i = 0; i < mo->Count(); ++i)
    entries.emplace(std::string(mo->Id(i)), std::string(mo->Translation(i)));
  return entries;
}

TEST(ShippedCatalogTest, CzechCarriesEveryIdWithItsTranslation) {
  auto cs = Entries("cs");
  EXPECT_EQ(cs.size(), std::size(kCzechIds) + 1);  // and the header
  for (const char* id : kCzechIds) {
    auto it = cs.find(id);
    ASSERT_NE(it, cs.end()) << id;
    EXPECT_FALSE(it->second.empty()) << id;
  }
  const std::pair<const char*, const char*> quoted[] = {
      {"1 - On load error ", "1 - Při chybě načtení"},
      {"  Description", " Popis stavu"},
      {"Correct the following errors:", "Opravte následující chyby"},
      {"Active", "Aktivovat"},
      {"Slow load '%s'. Load time %sms.", "Pamalé načtení '%s'. Doba odpovědi %sms."},
      {"One or more websites problem. Unable to load or wrong response.",
       "Jeden nebo více serverů má problém. "},
      {"CTRL + ALT + W", "CTRL + ALT + W"},
      {"Log", "Log"},
      {"Timeout", "Timeout"},
      {"Allow HTTPS", "Povolit HTTPS"},
      {"Do you wish to delete  %s?", "Opravdu odstranit %s?"},
  };
  for (const auto& [id, text] : quoted) EXPECT_EQ(cs[id], text) << id;
  // Placeholders survive translation, in the same number.
  for (const auto& [id, text] : cs) {
    if (id.empty()) continue;
    auto count = [](const std::string& s) {
      std::size_t n = 0;
      for (std::size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s", at + 2)) ++n;
      return n;
    };
    EXPECT_EQ(count(id), count(text)) << id;
  }
}

TEST(ShippedCatalogTest, EnglishMapsASubsetOfTheCzechIdsToThemselves) {
  auto cs = Entries("cs");
  auto en = Entries("en");
  EXPECT_EQ(en.size(), 50u + 1);
  for (const auto& [id, text] : en) {
    if (id.empty()) continue;
    EXPECT_EQ(text, id);
    EXPECT_EQ(cs.count(id), 1u) << id;
  }
}

TEST(ShippedCatalogTest, HeadersDeclareUtf8AndNoPluralFormsAndThePluralPairIsAbsent) {
  const std::string pair("Completed with %s error!\0Completed with %s errors!", 50);
  for (const char* code : {"cs", "en"}) {
    auto mo = TMoFile::Open(test::BuiltCatalogPath(code));
    EXPECT_EQ(mo->ContentType(), "text/plain; charset=UTF-8") << code;
    auto entries = Entries(code);
    EXPECT_EQ(entries[""].find("Plural-Forms"), std::string::npos) << code;
    EXPECT_EQ(entries.count(pair), 0u) << code;
    std::string_view unused;
    EXPECT_FALSE(mo->Find("Completed with %s error!", unused)) << code;
  }
}

TEST(LiteralScannerTest, FindsTheLiteralsOfLookupCalls) {
  const std::string source = R"src(
    // TranslateText("in a comment") is not a call
    /* nor TranslateText("here") */
    auto a = TranslateText("Plain");
    auto b = TranslateText( "Joined " "text" );
    auto c = lantervo::TranslateText("Tab\there \"quoted\" \x41\101\r\n");
    auto d = TranslatePlural("One %s", "Many %s", n);
    auto e = TranslateText(variable);
    auto f = "TranslateText(\"inside a string\")";
    auto g = TranslateText(R"(raw "text")");
    auto h = MyTranslateTextLike("not ours");
    auto i = TranslateText('x' == y ? "a" : "b");
  )src";
  auto found = test::FindTranslatedLiterals(source);
  std::vector<std::string> ids;
  for (const auto& literal : found) ids.push_back(literal.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"Plain", "Joined text", "Tab\there \"quoted\" AA\n",
                                           std::string("One %s\0Many %s", 14), "raw \"text\""}));
  EXPECT_EQ(found[0].line, 4);
  EXPECT_TRUE(found[3].plural);
}

TEST(LiteralScannerTest, EveryTranslatedLiteralOfTheProgramIsInTheCzechCatalog) {
  namespace fs = std::filesystem;
  auto cs = TMoFile::Open(test::BuiltCatalogPath("cs"));
  const std::string pluralPair("Completed with %s error!\0Completed with %s errors!", 50);
  std::size_t checked = 0;
  for (const char* layer :
       {"core", "monitor", "i18n", "toolkit", "ui", "app", "update", "frontends"}) {
    const fs::path root = fs::path(LANTERVO_SOURCE_DIR) / layer;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::string source;
      ASSERT_TRUE(platform::ReadWholeFile(it->path().string(), source).ok) << it->path();
      for (const auto& literal : test::FindTranslatedLiterals(source)) {
        if (literal.id == pluralPair) continue;  // English on purpose, in every language
        std::string_view text;
        EXPECT_TRUE(cs->Find(literal.id, text))
            << it->path().string() << ":" << literal.line << ": \"" << literal.id
            << "\" is missing from locale/cs.po";
        ++checked;
      }
    }
  }
  RecordProperty("literals", static_cast<int>(checked));
}

}  // namespace
}  // namespace lantervo
