export declare const bundleAliases: { find: RegExp; replacement: string }[];
