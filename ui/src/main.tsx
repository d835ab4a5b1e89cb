import { createRoot } from "react-dom/client";
import { installEventEntry } from "./bridge";
import { ManagerApp } from "./components/ManagerApp";
import "./styles/index.css";

installEventEntry();
createRoot(document.getElementById("root")!).render(<ManagerApp />);
