// The child's name as sheets store and print it.

/** Cuts by code points so a name never ends in half a character: `cutChildName("小荷小荷", 3)` is "小荷小". */
export function cutChildName(text: string, max = 12): string {
  return [...text].slice(0, max).join("");
}
