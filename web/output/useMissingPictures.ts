// Pictures that did not arrive: the count the preview reports with its retry, and the question
// asked before a document with holes is saved or printed.
import { useCallback, useMemo, useState } from "react";
import type { DrawerAction } from "./drawerHelpers";
import type { MissingPicture, PreviewPictures } from "./framework";
import type { HolesChoice } from "./holes";

export interface HolesQuestion {
  count: number;
  action: DrawerAction;
  resolve: (choice: HolesChoice) => void;
}

export function useMissingPictures() {
  const [previewHoles, setPreviewHoles] = useState(0);
  const [retry, setRetry] = useState(0);
  const [question, setQuestion] = useState<HolesQuestion | null>(null);
  const onMissing = useCallback((missing: MissingPicture[]) => setPreviewHoles(missing.length), []);
  const pictures = useMemo<PreviewPictures>(() => ({ retry, onMissing }), [retry, onMissing]);
  const retryPreview = useCallback(() => setRetry((n) => n + 1), []);
  // Open until the user answers; the answer closes it.
  const ask = async (count: number, action: DrawerAction): Promise<HolesChoice> => {
    const choice = await new Promise<HolesChoice>((resolve) => setQuestion({ count, action, resolve }));
    setQuestion(null);
    return choice;
  };
  return { previewHoles, pictures, retryPreview, question, ask };
}
