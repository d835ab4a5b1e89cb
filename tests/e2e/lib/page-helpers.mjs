// Small helpers over Playwright for the journeys.
export const button = (page, name) => page.getByRole("button", { name, exact: true });

export async function openSettingsTab(page, tab) {
  if (!(await page.locator(".state-settings").isVisible())) await button(page, "Settings").click();
  await page.getByRole("tab", { name: tab, exact: true }).click();
}

export async function enableTesterMode(page) {
  await button(page, "Kestrane Technologies").click();
  await button(page, "Enable").click();
}

/** Waits for the start-up to finish: the idle card without the loading badge. */
export async function waitForIdle(page) {
  await page.locator(".state-idle").waitFor();
  await page.locator(".badge-loading").waitFor({ state: "detached" });
}

/** Starts recording every status line the progress card shows; read them with readStatusLines. */
export async function recordStatusLines(page) {
  await page.evaluate(() => {
    const seen = (window.__statusLines = []);
    const note = () => {
      const text = document.querySelector(".installing-status")?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

export const readStatusLines = (page) => page.evaluate(() => window.__statusLines ?? []);
