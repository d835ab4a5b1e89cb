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

/**
 * Waits for the start-up to finish: the idle card without the loading badge. Fails at once with
 * the card's text when the page shows its error card instead.
 */
export async function waitForIdle(page) {
  await page.waitForFunction(
    () =>
      document.querySelector(".state-error") ||
      (document.querySelector(".state-idle") && !document.querySelector(".badge-loading")),
  );
  const error = page.locator(".state-error .error-msg");
  if (await error.count()) throw new Error(`the page shows its error card: ${await error.textContent()}`);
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
