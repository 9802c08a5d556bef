import { sheetsInHost } from "./sheetsInHost";

sheetsInHost(0, 5);
