import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The native program embeds exactly these file names, so the bundle must not be split and the
// names must not follow the content hash.
const SCRIPT = "assets/index-hj4XRqv4.js";
const STYLE = "assets/index-DII9nMFk.css";

export default defineConfig({
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: SCRIPT,
        chunkFileNames: SCRIPT,
        assetFileNames: (asset) => {
          const names = asset.names ?? [];
          if (names.some((n) => n.endsWith(".css"))) return STYLE;
          return "assets/[name][extname]";
        },
        codeSplitting: false,
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
  },
});
