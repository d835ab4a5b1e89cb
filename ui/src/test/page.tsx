// Renders the page against a fake native side with fake timers, and lets tests move time on.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { vi } from "vitest";
import { ManagerApp } from "../components/ManagerApp";
import type { FakeNative } from "./fakeNative";

/** Lets every pending answer and the timers due within `ms` run. */
export async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

export async function renderPage(native: FakeNative) {
  vi.useFakeTimers();
  native.install();
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  const view = render(<ManagerApp />);
  await advance();
  return { ...view, user, native };
}

/**
 * Presses a button by its accessible name (the nth one when several match) and lets the answers
 * that are ready arrive.
 */
export async function press(user: ReturnType<typeof userEvent.setup>, name: string | RegExp, nth = 0): Promise<void> {
  await user.click(screen.getAllByRole("button", { name })[nth]);
  await advance();
}
