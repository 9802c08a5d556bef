import { sheetsInHost } from "./sheetsInHost";

sheetsInHost(4, 5);
