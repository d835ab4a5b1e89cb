#pragma once

// The machine of the full report: every source a collection reads, filled.

#include <string>

#include "diagnostics/diagnostic_machine.h"

namespace rovendal::diagnostics::testing {

inline constexpr const char* kLocalAppData = "C:\\Users\\User\\AppData\\Local";
inline constexpr const char* kRoamingAppData = "C:\\Users\\User\\AppData\\Roaming";
inline constexpr const char* kDocuments = "C:\\Users\\User\\Documents";
inline constexpr const char* kSteam = "C:\\Program Files (x86)\\Steam";
inline constexpr const char* kLibrary = "D:\\SteamLibrary";
inline constexpr const char* kEts2 = "D:\\SteamLibrary\\steamapps\\common\\Euro Truck Simulator 2";
inline constexpr const char* kAts = "D:\\SteamLibrary\\steamapps\\common\\American Truck Simulator";

inline std::string at(std::string_view folder, std::string_view rest) {
  return std::string(folder) + "\\" + std::string(rest);
}

// The current tracker's log with every marker, the identity, the trailer issue and secrets.
inline std::string full_tracker_log() {
  return "\xEF\xBB\xBF"
         "2025-03-07 08:50:00 Rovendal tracker starting version=2.1.0\n"
         "2025-03-07 08:50:01 Game detected id=EUT2\n"
         "2025-03-07 08:50:02 [Core] Logged in as 76561198000000005 ( Driver One )\n"
         "2025-03-07 08:50:03 Authentication successful - online mode\n"
         "2025-03-07 08:50:04 Rovendal tracker loaded successfully\n"
         "2025-03-07 08:50:05 GET https://api.example/jobs?token=abc123&page=2\n"
         "2025-03-07 08:50:06 Authorization: Bearer sk-live-999\n"
         "2025-03-07 08:50:07 body {\"api_key\": \"K-1\", \"name\": \"x\"}\n"
         "2025-03-07 08:50:08 jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl end\n"
         "2025-03-07 08:51:00 Outbound payload has blank name fields at: job.name, , "
         "trailer.brand\n"
         "2025-03-07 08:51:01 job submission HTTP 406 {\"brand\": [\"This field may not be "
         "null.\"]}\n"
         "2025-03-07 08:51:02 Job submission permanently rejected with status 406\n";
}

inline std::string full_game_log() {
  return "00:00:00.000 : Euro Truck Simulator 2 init\n"
         "00:00:00.001 : Command line: \"E:\\Copied Games\\Euro Truck Simulator "
         "2\\bin\\win_x64\\eurotrucks2.exe -nointro\"\n"
         "00:00:01.000 : [ufs] Loaded pack set version 1.53.2.4s\n"
         "00:00:01.100 : [fs] device \"D:\\mods\\base.scs\" mounted to /base pool.\n"
         "00:00:01.200 : [fs] device D:\\mods\\krone_trailers.scs mounted to /mod pool.\n"
         "00:00:01.300 : [fs] device D:\\mods\\dlc_heavy_cargo.scs mounted to /dlc pool.\n"
         "00:00:01.400 : [fs] device D:\\mods\\krone_trailers.scs mounted to /mod pool.\n"
         "00:00:01.500 : [mods] Active 3 mods (local: 2, workshop: 1)\n"
         "00:00:02.000 : loading 'Rovendal' 'D:\\x\\bin\\win_x64\\plugins\\Rovendal.dll'\n"
         "00:00:02.100 : [ROVENDAL] [INFO] Version: 2.1.0\n"
         "00:00:02.200 : [ROVENDAL] [INFO] Rovendal: Initialization complete\n"
         "00:00:02.300 : [ROVENDAL] [INFO] Plugin loaded successfully!\n"
         "00:00:02.400 : Steam connected - User: Driver One (ID: 76561198000000005)\n"
         "00:00:02.500 : ApiManager: Authentication successful!\n"
         "00:00:02.600 : Authentication successful - ONLINE MODE\n"
         "00:00:09.000 : Plugin unloaded successfully!\n"
         "00:00:09.100 : refresh_token=r-1 password=p-2\n";
}

inline void seed_full_machine(DiagnosticMachine& m) {
  using platform::Hive;
  // The tracker: its log, archived logs, settings and the installed release.
  m.file(at(kLocalAppData, "Rovendal\\rovendal.log"), full_tracker_log(), 5 * 60);
  m.file(at(kLocalAppData, "Rovendal\\archive\\2025-03-05.log"), "old token=zz\n", 2 * 86400);
  m.file(at(kLocalAppData, "Rovendal\\archive\\2025-03-06.LOG"), "older\n", 86400);
  m.file(at(kLocalAppData, "Rovendal\\archive\\notes.txt"), "not a log\n", 60);
  m.file(at(kRoamingAppData, "Rovendal\\tracker-settings.json"),
         "{\"games\": {\"ets2\": {\"overlay\": {\"enabled\": false}}}}\n", 3600);
  m.file(at(kLocalAppData, "Rovendal Installer\\error.log"),
         "[1741330000] install Rovendal: access_token=tok-1 failed\n", 7200);
  m.folder("C:\\Rovendal\\bin");
  m.registry_text(Hive::local_machine, "SOFTWARE\\Kestrane Technologies\\Rovendal",
                  "InstalledVersion", "2.1.0");
  m.registry_text(Hive::local_machine, "SOFTWARE\\Kestrane Technologies\\Rovendal",
                  "InstalledBranch", "stable");

  // Steam with a second library that holds both games.
  m.registry_text(Hive::current_user, "Software\\Valve\\Steam", "SteamPath",
                  "c:/program files (x86)/steam");
  m.registry_value(Hive::current_user, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser",
                   platform::RegistryValue::dword(39734277));
  m.file(at(kSteam, "config\\loginusers.vdf"),
         "\"users\"\n{\n"
         "\t\"76561198000000005\"\n\t{\n\t\t\"AccountName\"\t\t\"driver_one\"\n"
         "\t\t\"PersonaName\"\t\t\"Driver One\"\n\t\t\"MostRecent\"\t\t\"0\"\n"
         "\t\t\"Timestamp\"\t\t\"1741330000\"\n\t}\n"
         "\t\"76561198000000009\"\n\t{\n\t\t\"AccountName\"\t\t\"other\"\n"
         "\t\t\"MostRecent\"\t\t\"1\"\n\t\t\"Timestamp\"\t\t\"1741339999\"\n\t}\n}\n");
  m.file(at(kSteam, "registry.vdf"), "\"ActiveUser\"\t\t\"1\"\n");
  m.file(at(kSteam, "steamapps\\libraryfolders.vdf"),
         "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n");
  m.file(at(kLibrary, "steamapps\\appmanifest_227300.acf"),
         "\"AppState\"\n{\n\t\"installdir\"\t\t\"Euro Truck Simulator 2\"\n"
         "\t\"buildid\"\t\t\"16571234\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  m.file(at(kLibrary, "steamapps\\appmanifest_270880.acf"),
         "\"AppState\"\n{\n\t\"installdir\"\t\t\"American Truck Simulator\"\n"
         "\t\"buildid\"\t\t\"16570001\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  m.file(at(kEts2, "bin\\win_x64\\eurotrucks2.exe"), "MZ");
  m.file(at(kAts, "bin\\win_x64\\amtrucks.exe"), "MZ");
  m.folder(at(kLibrary, "steamapps\\workshop\\content\\227300\\20"));
  m.folder(at(kLibrary, "steamapps\\workshop\\content\\227300\\100"));
  m.file(at(kLibrary, "steamapps\\workshop\\content\\227300\\readme.txt"), "x");

  // Both game logs, the mod folder beside the ETS2 log.
  m.file(at(kDocuments, "Euro Truck Simulator 2\\game.log.txt"), full_game_log(), 12 * 60 + 18);
  m.file(at(kDocuments, "American Truck Simulator\\game.log.txt"),
         "00:00:00.000 : American Truck Simulator init\n", 25 * 60);
  m.file(at(kDocuments, "Euro Truck Simulator 2\\mod\\a.zip"), "zip");
  m.file(at(kDocuments, "Euro Truck Simulator 2\\mod\\B.scs"), "scs");
  m.file(at(kDocuments, "Euro Truck Simulator 2\\mod\\readme.txt"), "txt");
  m.file(at(kDocuments, "Euro Truck Simulator 2\\mod\\dlc_x.scs"), "dlc");
  m.folder(at(kDocuments, "Euro Truck Simulator 2\\mod\\Cargo Pack"));

  // Stored jobs in every bucket and a link that is not followed.
  const std::string jobs = at(kEts2, "bin\\win_x64\\rovendal_jobs");
  m.file(at(jobs, "state.json"), "{\"root\":true}", 3600);
  m.file(at(jobs, "active\\job-1.json"), "{\"job\":1}", 3000);
  m.file(at(jobs, "completed\\2025\\job-2.json"), "{\"job\":2}", 2000);
  m.file(at(jobs, "orphaned\\job-3.json"), "{\"job\":3}", 1000);
  m.file(at(jobs, "quarantined\\job 4 (copy).json"), "{\"job\":4}", 900);
  m.file(at(jobs, "car_jobs\\car-1.json"), "{\"car\":1}", 800);
  m.file(at(jobs, "car_jobs\\abc\\car-2.json"), "{\"car\":2}", 700);
  m.link(at(jobs, "state.json"), at(jobs, "linked.json"));
  m.folder(at(kAts, "bin\\win_x64\\rovendal_jobs"));
}

}  // namespace rovendal::diagnostics::testing
