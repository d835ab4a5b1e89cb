// Framework operations the stdio channel does not serve (windows, dialogs, paths, opener, event
// registration) are answered here, by the harness itself. Each test scripts what the user "does"
// in a native dialog by setting the answer of that operation; every call is recorded.
export const DESKTOP = "C:\\Users\\tester\\Desktop";

export class PluginTable {
  constructor() {
    this.calls = [];
    this.nextListener = 1;
    this.answers = new Map();
    this.reset();
  }

  reset() {
    this.calls = [];
    this.answers = new Map([
      ["plugin:event|listen", () => this.nextListener++],
      ["plugin:event|unlisten", null],
      ["plugin:window|show", null],
      ["plugin:window|set_focus", null],
      ["plugin:dialog|open", null], // cancelled
      ["plugin:dialog|save", null], // cancelled
      ["plugin:dialog|confirm", false], // "no"
      ["plugin:path|resolve_directory", DESKTOP],
      ["plugin:path|join", ({ paths }) => paths.join("\\")],
      ["plugin:opener|open_url", null],
    ]);
  }

  /** Sets what an operation answers: a value, or a function of the arguments. */
  script(name, answer) {
    this.answers.set(name, answer);
  }

  /** Makes an operation fail with the text. */
  refuse(name, text) {
    this.answers.set(name, () => {
      throw text;
    });
  }

  has(name) {
    return this.answers.has(name);
  }

  answer(name, args) {
    this.calls.push({ name, args });
    const answer = this.answers.get(name);
    try {
      return { ok: true, value: typeof answer === "function" ? answer(args) : answer };
    } catch (error) {
      return { ok: false, value: error };
    }
  }

  callsOf(name) {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }
}
