// The support package journey against the real program: the preflight, the dialog, the save
// dialog (scripted in the harness), the package on the machine's disk checked by independent ZIP
// readers, "Show in folder" and "Open logs folder".
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { button, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { openPage, USING_FAKE } from "../lib/setup.mjs";
import { DESKTOP } from "../lib/plugins.mjs";

let session;
before(async () => {
  session = await openPage();
  await waitForIdle(session.page);
});
after(async () => {
  await session?.close();
});

/** The programs the machine started, as its process runner recorded them. */
function recordedCommands() {
  const log = join(session.machineRoot, "runner", "commands.jsonl");
  if (!existsSync(log)) return [];
  return readFileSync(log, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
}

async function explorerRun(commandLines) {
  for (let waited = 0; waited < 60000; waited += 100) {
    const found = recordedCommands().find((run) => commandLines.includes(run.command_line));
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return null;
}

test("creates a support package where the user chose and shows it", async () => {
  const { page, harness } = session;
  const folder = `${DESKTOP}\\Support & Co 'files'`;
  const destination = `${folder}\\rovendal support.zip`;
  if (!USING_FAKE) session.machineTool("mkdir", folder);
  harness.plugins.script("plugin:dialog|save", destination);
  await openSettingsTab(page, "Support");
  await button(page, "Create package").click();
  await page.getByRole("dialog", { name: "Create support package" }).waitFor();
  await session.screenshot("support-package");
  const stale = await button(page, "Create anyway").count();
  await button(page, stale ? "Create anyway" : "Choose where to save...").click();
  await page.locator(".installer-update-message[role=status]").waitFor({ timeout: 120000 });
  const line = await page.locator(".installer-update-message[role=status]").textContent();
  assert.match(line, /^Package saved/);
  assert.match(line, /rovendal support\.zip/);
  const save = harness.plugins.callsOf("plugin:dialog|save")[0];
  assert.equal(save.title, "Save Rovendal diagnostic package");
  assert.match(save.defaultPath, /^C:\\Users\\tester\\Desktop\\Rovendal-Diagnostics-\d{8}-\d{6}\.zip$/);
  await session.screenshot("support-package-saved");

  if (USING_FAKE) return;
  // The package on disk passes every independent reader and holds both reports.
  const zip = session.hostPath(destination);
  execFileSync("unzip", ["-t", zip]);
  execFileSync("zipinfo", [zip]);
  const listed = execFileSync("bsdtar", ["-tf", zip], { encoding: "utf8" }).split("\n");
  assert.ok(listed.includes("diagnostic.txt"));
  assert.ok(listed.includes("diagnostic.json"));
  assert.ok(listed.includes("Game/Euro Truck Simulator 2/game.log.txt"));
  const report = JSON.parse(
    execFileSync("python3", ["-c", "import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);assert z.testzip() is None;sys.stdout.write(z.read('diagnostic.json').decode())", zip], { encoding: "utf8" }),
  );
  assert.equal(report.installer.saved_to, destination);
  assert.equal(report.diagnostics_folder, folder);

  // "Show in folder" starts Explorer with the package selected, the path in its own quotes.
  await button(page, "Show in folder").click();
  const reveal = await explorerRun([`"C:\\Windows\\explorer.exe" /select,"${destination}"`]);
  assert.ok(reveal, JSON.stringify(recordedCommands()));
  assert.equal(reveal.detached, true);
  assert.equal(await page.locator(".installer-update-message[role=alert]").count(), 0);

  // "Open logs folder" creates the tracker's log folder and opens it.
  await button(page, "Open logs folder").click();
  const profile = session.machineTool("env", "LOCALAPPDATA").trim();
  const opened = await explorerRun([
    `"C:\\Windows\\explorer.exe" ${profile}\\Rovendal`,
    `"C:\\Windows\\explorer.exe" "${profile}\\Rovendal"`,
  ]);
  assert.ok(opened, JSON.stringify(recordedCommands()));
  assert.ok(existsSync(session.hostPath(`${profile}\\Rovendal`)));
});
