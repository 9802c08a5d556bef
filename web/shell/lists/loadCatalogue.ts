import { listOf } from "../../service/api";
import { listTemplates } from "../../service/endpoints";
import { normalizeTemplate } from "../../service/normalize";
import type { TemplateRecord } from "../../service/records";

// The favourites and history pages read the catalogue themselves, beside their own list.
export async function loadCatalogue(): Promise<TemplateRecord[] | null> {
  const reply = await listTemplates();
  return reply && reply.code === 0 && reply.data ? listOf<Record<string, unknown>>(reply.data).map(normalizeTemplate) : null;
}
