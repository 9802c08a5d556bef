import { sheetsInHost } from "./sheetsInHost";

sheetsInHost(3, 5);
