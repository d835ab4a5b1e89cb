// Stand-in page until the page is built from ui/: shows the installer version it asks the native
// side for, so the window and the command channel can be tried before the real page exists.
async function invoke(name, args = {}) {
  const response = await fetch("ipc://localhost/" + encodeURIComponent(name), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const value = await response.json();
  if (response.status !== 200) throw value;
  return value;
}

window.__rovendalEmit = (name, payload) => console.log("event", name, payload);

const root = document.getElementById("root");
const title = document.createElement("h1");
title.textContent = "Rovendal Manager";
const line = document.createElement("p");
line.textContent = "The page has not been built yet.";
root.append(title, line);

invoke("get_installer_version").then(
  (version) => (line.textContent = `Version ${version}; the page has not been built yet.`),
  (error) => (line.textContent = `The native side answered: ${JSON.stringify(error)}`),
);
