import { sheetsInHost } from "./sheetsInHost";

sheetsInHost(2, 5);
