// The item list: one row per shown item, one roving tab stop, arrow keys, Enter, Space and "x".
import { useCallback, useEffect, useMemo, useRef, type KeyboardEvent } from "react";
import type { Texts } from "../i18n/texts";
import type { ScanItem } from "../types";
import { ItemRow, type RowHandlers } from "./ItemRow";

interface ScanListProps {
  items: readonly ScanItem[];
  selected: ReadonlySet<string>;
  focusedIndex: number;
  xrayId: string | null;
  t: Texts;
  onOpen: (item: ScanItem) => void;
  onToggle: (item: ScanItem) => void;
  onFocusRow: (index: number) => void;
  onPin: (path: string) => void;
  onOpenFolder: (path: string) => void;
  onOpenPr: (url: string) => void;
}

/** Focuses the row at `index` inside `list`, when there is one. */
export function focusRowElement(list: HTMLElement | null, index: number): void {
  const row = list?.querySelector<HTMLElement>(`[data-row-index="${index}"]`);
  row?.focus();
}

export function ScanList(props: ScanListProps) {
  const { items, selected, focusedIndex, xrayId, t, onFocusRow } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const last = items.length - 1;

  // A shorter or longer list keeps the focused row inside it.
  useEffect(() => {
    const clamped = items.length === 0 ? 0 : Math.min(focusedIndex, items.length - 1);
    if (clamped !== focusedIndex) onFocusRow(clamped);
    // Only a change of length moves the focused row.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [items.length]);

  const latest = useRef(props);
  latest.current = props;

  const onKey = useCallback(
    (event: KeyboardEvent<HTMLDivElement>, item: ScanItem, index: number) => {
      const current = latest.current;
      const lastIndex = current.items.length - 1;
      let target: number | null = null;
      if (event.key === "ArrowDown") target = Math.min(lastIndex, index + 1);
      else if (event.key === "ArrowUp") target = Math.max(0, index - 1);
      else if (event.key === "Home") target = 0;
      else if (event.key === "End") target = lastIndex;
      if (target !== null) {
        event.preventDefault();
        if (target < 0) return;
        current.onFocusRow(target);
        focusRowElement(listRef.current, target);
        return;
      }
      if (event.target !== event.currentTarget) return;
      if (event.key === "Enter") {
        event.preventDefault();
        current.onFocusRow(index);
        current.onOpen(item);
      } else if (event.key === " " || event.key === "x" || event.key === "X") {
        event.preventDefault();
        current.onToggle(item);
      }
    },
    [],
  );

  const handlers = useMemo<RowHandlers>(
    () => ({
      onOpen: (item, index) => {
        latest.current.onFocusRow(index);
        latest.current.onOpen(item);
      },
      onToggle: (item) => latest.current.onToggle(item),
      onFocusRow: (index) => latest.current.onFocusRow(index),
      onKey,
      onPin: (path) => latest.current.onPin(path),
      onOpenFolder: (path) => latest.current.onOpenFolder(path),
      onOpenPr: (url) => latest.current.onOpenPr(url),
    }),
    [onKey],
  );

  const focusable = Math.min(Math.max(focusedIndex, 0), Math.max(last, 0));
  return (
    <div className="item-list" role="listbox" aria-label={t.tabAll} ref={listRef} data-testid="item-list">
      {items.map((item, index) => (
        <ItemRow
          key={item.id}
          item={item}
          index={index}
          selected={selected.has(item.id)}
          focusable={index === focusable}
          inXray={xrayId === item.id}
          t={t}
          handlers={handlers}
        />
      ))}
    </div>
  );
}
