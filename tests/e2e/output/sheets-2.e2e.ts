import { sheetsInHost } from "./sheetsInHost";

sheetsInHost(1, 5);
