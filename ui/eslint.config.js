// The page's layers point one way: components -> flows -> api -> bridge. A folder may import the
// folders below it, never one above it; the components reach the native side only through flows
// and api. state and texts are shared by the layers above api and import neither flows nor
// components. Tests (src/test, *.test.ts[x]) may import anything.
import tsParser from "@typescript-eslint/parser";
import importPlugin from "eslint-plugin-import";

const layer = (folder) => `./src/${folder}`;

export default [
  {
    files: ["src/**/*.ts", "src/**/*.tsx"],
    ignores: ["src/test/**", "src/**/*.test.ts", "src/**/*.test.tsx"],
    languageOptions: {
      parser: tsParser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    plugins: { import: importPlugin },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
    },
    rules: {
      "import/no-unresolved": "error",
      "import/no-restricted-paths": [
        "error",
        {
          zones: [
            {
              target: layer("bridge"),
              from: [layer("api"), layer("flows"), layer("components"), layer("state"), layer("texts")],
              message: "The bridge is the bottom layer of the page: it imports no other layer.",
            },
            {
              target: layer("api"),
              from: [layer("flows"), layer("components"), layer("state"), layer("texts")],
              message: "api sits below flows, components, state and texts.",
            },
            {
              target: layer("flows"),
              from: [layer("components")],
              message: "flows sit below the components.",
            },
            {
              target: [layer("state"), layer("texts")],
              from: [layer("flows"), layer("components")],
              message: "state and texts sit below flows and components.",
            },
            {
              target: layer("components"),
              from: [layer("bridge")],
              message: "Components reach the native side through flows and api, not the bridge.",
            },
          ],
        },
      ],
    },
  },
];
