import { screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { GameLogPaths } from "../../api/types";
import { logsFound, typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

const CUSTOM = "E:\\logs\\game.log.txt";
const noEts2Log: GameLogPaths = { ...logsFound, ets2: { path: null, source: "not-found", exists: false } };
const customEts2: GameLogPaths = { ...logsFound, ets2: { path: CUSTOM, source: "custom", exists: true } };

describe("game-log prompt", () => {
  it("choosing an existing log completes it; Save & Close then closes", async () => {
    const native = typicalMachine().on("get_game_log_paths", noEts2Log).on("plugin:dialog|open", CUSTOM);
    const setLog = native.defer("set_game_log_path");
    const { user } = await renderPage(native);
    await press(user, "Select file");
    expect(native.callsOf("plugin:dialog|open")[0]).toEqual({
      directory: false,
      multiple: false,
      filters: [{ name: "SCS game log", extensions: ["txt"] }],
    });
    expect(screen.getByRole("button", { name: "Opening..." })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Not Now" })).toBeDisabled();
    expect(setLog.args).toEqual({ gameId: "eut2", path: CUSTOM });
    setLog.resolve(customEts2);
    await advance();
    expect(screen.queryByText("Select file")).not.toBeInTheDocument();
    await press(user, "Save & Close");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("choosing no file changes nothing; a rejected file shows why", async () => {
    const native = typicalMachine().on("get_game_log_paths", noEts2Log).on("plugin:dialog|open", null);
    const { user } = await renderPage(native);
    await press(user, "Select file");
    expect(native.callsOf("set_game_log_path")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Save & Close" })).toBeDisabled();
    native.on("plugin:dialog|open", "C:\\notes.txt").fail("set_game_log_path", "The file is not a game.log.txt");
    await press(user, "Select file");
    expect(screen.getByText("Could not use that game log: The file is not a game.log.txt")).toBeInTheDocument();
  });

  it("a row disappears when its folder is edited by hand", async () => {
    const native = typicalMachine().on("get_game_log_paths", noEts2Log);
    const { user } = await renderPage(native);
    await press(user, "Not Now");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.callsOf("plugin:dialog|open")).toHaveLength(0);
    await user.type(screen.getByLabelText(/Euro Truck Simulator 2/), "x");
    expect(screen.queryByText("Auto-detected")).not.toBeInTheDocument();
  });
});

describe("game logs tab", () => {
  it("a custom log that no longer exists reads File missing and can go back to automatic", async () => {
    const native = typicalMachine().on("get_game_log_paths", {
      ...logsFound,
      ets2: { path: CUSTOM, source: "custom", exists: false },
    });
    const { user } = await renderPage(native);
    await press(user, "Not Now");
    await press(user, "Settings");
    await user.click(screen.getByRole("tab", { name: "Game logs" }));
    expect(screen.getByText("File missing")).toHaveClass("game-log-status", "missing");
    expect(screen.getByText("Not found")).toBeInTheDocument();
    expect(screen.getByText("No game.log.txt found in the standard Documents location")).toBeInTheDocument();
    expect(screen.getByText("Standard locations in your Windows Documents folder are detected automatically.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Change file" })).toBeInTheDocument();

    native.on("clear_game_log_path", logsFound);
    await press(user, "Use automatic");
    expect(native.callsOf("clear_game_log_path")).toEqual([{ gameId: "eut2" }]);
    expect(screen.getAllByText("Auto-detected").some((e) => e.classList.contains("game-log-status"))).toBe(true);
  });

  it("a failed reset is shown under the rows", async () => {
    const native = typicalMachine().on("get_game_log_paths", customEts2).fail("clear_game_log_path", "registry locked");
    const { user } = await renderPage(native);
    await press(user, "Settings");
    await user.click(screen.getByRole("tab", { name: "Game logs" }));
    await press(user, "Use automatic");
    expect(screen.getByText("Could not reset the game log location: registry locked")).toBeInTheDocument();
  });
});
