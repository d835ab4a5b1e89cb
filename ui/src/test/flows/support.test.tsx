import { screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { DiagnosticPreflight } from "../../api/types";
import { typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

const preflight = (over: Partial<DiagnosticPreflight> = {}): DiagnosticPreflight => ({
  rovendal_detected: true,
  game_name: "Euro Truck Simulator 2",
  rovendal_log_age_minutes: 4,
  game_log_age_minutes: 6,
  logs_stale: false,
  freshness_limit_minutes: 20,
  games_running: [],
  installed_games: ["Euro Truck Simulator 2"],
  job_file_count: 1,
  ...over,
});

const DESKTOP = "C:\\Users\\ana\\Desktop";
const PACKAGE = `${DESKTOP}\\support.zip`;

function supportMachine(p: DiagnosticPreflight) {
  return typicalMachine()
    .on("get_diagnostic_preflight", p)
    .on("plugin:path|resolve_directory", DESKTOP)
    .on("plugin:path|join", ({ paths }: Record<string, unknown>) => (paths as string[]).join("\\"))
    .on("plugin:dialog|save", PACKAGE)
    .on("create_diagnostic_package", {
      path: PACKAGE,
      result: "warning",
      size_bytes: 5,
      job_files_included: 1,
      job_files_skipped: 0,
      failures: [],
      warnings: ["a", "b"],
    });
}

async function openPackageDialog(user: Parameters<typeof press>[0]) {
  await press(user, "Settings");
  await user.click(screen.getByRole("tab", { name: "Support" }));
  await press(user, "Create package");
}

describe("support package", () => {
  it("fresh logs: saves to the chosen place without the stale notice and reports the result", async () => {
    const native = supportMachine(preflight());
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    expect(screen.getByRole("dialog", { name: "Create support package" })).toBeInTheDocument();
    expect(screen.getByText(/car jobs\) - 1 file$/)).toBeInTheDocument();
    expect(screen.queryByText(/Support needs logs/)).not.toBeInTheDocument();

    await press(user, "Choose where to save...");
    const save = native.callsOf("plugin:dialog|save")[0];
    expect(save).toMatchObject({ title: "Save Rovendal diagnostic package", filters: [{ name: "ZIP archive", extensions: ["zip"] }] });
    expect(save.defaultPath).toMatch(/^C:\\Users\\ana\\Desktop\\Rovendal-Diagnostics-\d{8}-\d{6}\.zip$/);
    expect(native.callsOf("create_diagnostic_package")).toEqual([{ destination: PACKAGE, continueWithStaleLogs: false }]);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Package saved with 2 warnings. support.zip (1 job file included)");
    await press(user, "Show in folder");
    expect(native.callsOf("reveal_diagnostic_package")).toHaveLength(1);
  });

  it("stale logs: names the age and the games; Create anyway sends continueWithStaleLogs true", async () => {
    const native = supportMachine(
      preflight({ logs_stale: true, rovendal_log_age_minutes: 25, game_log_age_minutes: null, installed_games: [], game_name: null }),
    );
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    expect(screen.getByText("Your last game session was logged 25 minutes ago.")).toBeInTheDocument();
    expect(screen.getByText(/Please open the game, load your profile/)).toBeInTheDocument();
    await press(user, "Create anyway");
    expect(native.callsOf("create_diagnostic_package")).toEqual([{ destination: PACKAGE, continueWithStaleLogs: true }]);
  });

  it("OK, I'll complete a job first closes the dialog without creating anything", async () => {
    const native = supportMachine(preflight({ logs_stale: true }));
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    await press(user, "OK, I'll complete a job first");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.callsOf("plugin:dialog|save")).toHaveLength(0);
  });

  it("a cancelled save dialog leaves the dialog open with its ordinary buttons", async () => {
    const native = supportMachine(preflight({ logs_stale: true })).on("plugin:dialog|save", null);
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    await press(user, "Create anyway");
    expect(screen.getByRole("button", { name: "Choose where to save..." })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeEnabled();
    expect(native.callsOf("create_diagnostic_package")).toHaveLength(0);
  });

  it("falls back to the bare file name when the Desktop folder is unknown", async () => {
    const native = supportMachine(preflight()).fail("plugin:path|resolve_directory", "no desktop");
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    await press(user, "Choose where to save...");
    expect(native.callsOf("plugin:dialog|save")[0].defaultPath).toMatch(/^Rovendal-Diagnostics-\d{8}-\d{6}\.zip$/);
  });

  it("shows the notices for a missing tracker log and running games", async () => {
    const native = supportMachine(preflight({ rovendal_detected: false, games_running: ["Euro Truck Simulator 2", "American Truck Simulator"] }));
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    expect(screen.getByText("No Rovendal log was found. The package can still be created, but it will contain less information.")).toBeInTheDocument();
    expect(screen.getByText("Euro Truck Simulator 2 and American Truck Simulator is running. Close the game first so job files are complete.")).toBeInTheDocument();
  });

  it.each([
    ["the save dialog", "plugin:dialog|save", "Could not open the save dialog: dialog broke"],
    ["the package", "create_diagnostic_package", "Could not create the diagnostic package: dialog broke"],
  ])("a failure of %s stays in the dialog", async (_, command, text) => {
    const native = supportMachine(preflight()).fail(command, "dialog broke");
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    await press(user, "Choose where to save...");
    expect(screen.getByRole("dialog")).toHaveTextContent(text);
    await press(user, "Cancel");
    expect(screen.queryByText(text)).not.toBeInTheDocument();
  });

  it("a failed preflight is shown in the Support tab", async () => {
    const native = typicalMachine();
    const check = native.defer("get_diagnostic_preflight");
    const { user } = await renderPage(native);
    await openPackageDialog(user);
    expect(screen.getByRole("button", { name: "Checking..." })).toBeDisabled();
    check.reject("worker failed (logged to C:\\error.log)");
    await advance();
    expect(screen.getByRole("alert")).toHaveTextContent("Could not check the diagnostic logs: worker failed (logged to C:\\error.log)");
  });
});
