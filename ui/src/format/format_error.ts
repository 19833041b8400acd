// The text shown for a command that failed: a known error code in the current language, any other
// text as it came.
import type { Texts } from "../i18n/texts";

/**
 * The rejection `err` as a text for a person: trimmed; when that is a key of the `errors` table,
 * the key's text; otherwise the trimmed text unchanged. Nothing (null, undefined) gives "".
 */
export function formatError(err: unknown, t: Texts): string {
  const text = errorText(err).trim();
  const errors: Readonly<Record<string, string>> = t.errors;
  if (Object.prototype.hasOwnProperty.call(errors, text)) return errors[text] ?? text;
  return text;
}

function errorText(err: unknown): string {
  if (err === null || err === undefined) return "";
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  return String(err);
}
