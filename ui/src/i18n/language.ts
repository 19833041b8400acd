// The page's three languages: choosing the current one and reaching its text table.
import { en } from "./en";
import { es } from "./es";
import { ptBr } from "./pt_br";
import type { Texts } from "./texts";

export type Language = "pt-BR" | "en" | "es";

export const kLanguages: readonly Language[] = ["pt-BR", "en", "es"];

/** The text table of each language; all three hold exactly the same keys. */
export const kTextTables: Readonly<Record<Language, Texts>> = { "pt-BR": ptBr, en, es };

/**
 * The language to show: "pt-BR", "en" and "es" as they are; anything else ("auto", none, another
 * code) follows `webTag`, the web view's language tag, lower-cased: "pt…" gives "pt-BR", "es…"
 * gives "es", anything else (an empty tag too) "en".
 */
export function resolveLanguage(language: string | null | undefined, webTag: string): Language {
  if (language === "pt-BR" || language === "en" || language === "es") return language;
  const tag = webTag.toLowerCase();
  if (tag.startsWith("pt")) return "pt-BR";
  if (tag.startsWith("es")) return "es";
  return "en";
}

/** The web view's language tag, or "en" when the page cannot read one. */
export function webViewLanguage(): string {
  return typeof navigator !== "undefined" && typeof navigator.language === "string" ? navigator.language : "en";
}
