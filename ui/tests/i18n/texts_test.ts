import { describe, expect, it } from "vitest";
import { kLanguages, kTextTables, resolveLanguage, type Language } from "../../src/i18n/language";
import type { Texts } from "../../src/i18n/texts";

const kNestedMaps = ["errors", "riskLabels", "stateLabels", "impacts"] as const;

function keysOf(value: object): string[] {
  return Object.keys(value).sort();
}

describe("text tables", () => {
  it("hold the same keys in every language, nested maps included", () => {
    const english = kTextTables.en;
    for (const language of kLanguages) {
      const table = kTextTables[language];
      expect(keysOf(table), language).toEqual(keysOf(english));
      for (const map of kNestedMaps) {
        expect(keysOf(table[map]), `${language} ${map}`).toEqual(keysOf(english[map]));
      }
    }
  });

  it("give every key a non-empty text of the same kind as English", () => {
    for (const language of kLanguages) {
      const table = kTextTables[language] as unknown as Record<string, unknown>;
      const english = kTextTables.en as unknown as Record<string, unknown>;
      for (const key of Object.keys(english)) {
        const value = table[key];
        const row = `${language}.${key}`;
        expect(typeof value, row).toBe(typeof english[key]);
        if (typeof value === "string") expect(value.trim(), row).not.toBe("");
        if (typeof value === "function") {
          expect(value.length, row).toBe((english[key] as (...args: unknown[]) => string).length);
        }
        if (typeof value === "object" && value !== null) {
          for (const [inner, text] of Object.entries(value)) expect(String(text).trim(), `${row}.${inner}`).not.toBe("");
        }
      }
    }
  });

  it("fill every argument into the templates and leave no brace behind", () => {
    const cases: [string, (t: Texts) => string, string[]][] = [
      ["activeCount", (t) => t.activeCount(7), ["7"]],
      ["autoCleanToast", (t) => t.autoCleanToast(3, "9 KB", true), ["3", "9 KB"]],
      ["presetCrossTabToast", (t) => t.presetCrossTabToast(4, "1.0 MB"), ["4", "1.0 MB"]],
      ["confirmDeleteBody", (t) => t.confirmDeleteBody(5, "2.00 GB", false), ["5", "2.00 GB"]],
      ["confirmDietBody", (t) => t.confirmDietBody(2, "3 KB"), ["2", "3 KB"]],
      ["xrayFilesDirs", (t) => t.xrayFilesDirs(11, 12), ["11", "12"]],
      ["itemSelectAria", (t) => t.itemSelectAria("repo-x"), ["repo-x"]],
      ["updateInstallBtn", (t) => t.updateInstallBtn("1.2.3"), ["v1.2.3"]],
      ["rootNotAbsolute", (t) => t.rootNotAbsolute("D:\\Projects"), ["D:\\Projects", "/"]],
    ];
    for (const language of kLanguages) {
      for (const [name, render, parts] of cases) {
        const text = render(kTextTables[language]);
        for (const part of parts) expect(text, `${language} ${name}`).toContain(part);
        expect(text, `${language} ${name}`).not.toMatch(/[{}]/);
      }
    }
  });

  it("pick the yes-or-no words of the templates", () => {
    const cases: [Language, boolean, string][] = [
      ["en", true, "Auto-clean: 2 item(s) · 5 KB (disk)"],
      ["en", false, "Auto-clean: 2 item(s) · 5 KB (Trash)"],
      ["pt-BR", true, "Auto-limpeza: 2 item(ns) · 5 KB (disco)"],
      ["pt-BR", false, "Auto-limpeza: 2 item(ns) · 5 KB (Lixeira)"],
      ["es", true, "Auto-limpieza: 2 elemento(s) · 5 KB (disco)"],
      ["es", false, "Auto-limpieza: 2 elemento(s) · 5 KB (Papelera)"],
    ];
    for (const [language, permanent, expected] of cases) {
      expect(kTextTables[language].autoCleanToast(2, "5 KB", permanent), `${language} ${permanent}`).toBe(expected);
    }
    expect(kTextTables.en.confirmDeleteBody(1, "1 KB", true)).toBe(
      "You are about to remove 1 item(s), freeing 1 KB (permanent deletion).",
    );
    expect(kTextTables["pt-BR"].confirmDeleteBody(1, "1 KB", false)).toBe(
      "Você vai remover 1 item(ns), liberando 1 KB (movendo para a Lixeira).",
    );
  });

  it("show only the first 8 characters of a ticket id", () => {
    expect(kTextTables.en.supportSentToast("abcdefghijkl")).toBe("Ticket sent (abcdefgh) — thank you!");
    expect(kTextTables.es.supportSentToast("ok")).toBe("Ticket enviado (ok) — ¡gracias!");
  });
});

describe("resolveLanguage", () => {
  const cases: [string, string | null | undefined, string, Language][] = [
    ["explicit pt-BR wins over the tag", "pt-BR", "en-US", "pt-BR"],
    ["explicit en", "en", "pt-BR", "en"],
    ["explicit es", "es", "fr", "es"],
    ["auto with Portuguese of Portugal", "auto", "pt-PT", "pt-BR"],
    ["auto with bare pt", "auto", "pt", "pt-BR"],
    ["auto with Mexican Spanish", "auto", "es-MX", "es"],
    ["auto with upper-case tag", "auto", "ES-ES", "es"],
    ["auto with French", "auto", "fr-FR", "en"],
    ["auto with German", "auto", "de", "en"],
    ["auto with an empty tag", "auto", "", "en"],
    ["no settings yet", undefined, "pt-BR", "pt-BR"],
    ["null language", null, "es-AR", "es"],
    ["a code outside the three follows the tag", "pt-PT", "es-CL", "es"],
    ["letter case matters for the setting", "EN", "pt-BR", "pt-BR"],
  ];
  for (const [name, language, tag, expected] of cases) {
    it(name, () => expect(resolveLanguage(language, tag), name).toBe(expected));
  }
});

describe("texts about what the program does", () => {
  it("say only what this program does on this system", () => {
    // (text, what it must not name)
    const cases: [string, (t: Texts) => string, RegExp][] = [
      ["modePermanent", (t) => t.modePermanent, /prune/i],
      ["git_meta_orphan", (t) => t.impacts.git_meta_orphan, /prune|podar/i],
      ["updateManagedByStore", (t) => t.updateManagedByStore, /Microsoft/],
    ];
    for (const language of kLanguages) {
      for (const [name, text, banned] of cases) expect(text(kTextTables[language]), `${language} ${name}`).not.toMatch(banned);
      expect(kTextTables[language].impacts.git_meta_orphan, language).toContain("git worktree remove");
    }
  });
});
