// The item list: one row per shown item, one roving tab stop, arrow keys, Enter, Space and "x".
//
// The list is as tall as all its rows and scrolls through every one of them, but only the rows
// in and near sight are built (and the focused row, wherever it is): a list of thousands filters,
// sorts and selects as quickly as a short one. Rows are measured once built, so a row whose
// badges wrap keeps its true height.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, type KeyboardEvent } from "react";
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import type { Texts } from "../i18n/texts";
import type { ScanItem } from "../types";
import { ItemRow, type RowHandlers } from "./ItemRow";

interface ScanListProps {
  items: readonly ScanItem[];
  /** The element the list scrolls in; null until it is mounted (the list then builds no row). */
  scrollArea: HTMLElement | null;
  selected: ReadonlySet<string>;
  focusedIndex: number;
  xrayId: string | null;
  /** Paths whose pin toggle runs. */
  pinning: ReadonlySet<string>;
  t: Texts;
  onOpen: (item: ScanItem) => void;
  onToggle: (item: ScanItem) => void;
  onFocusRow: (index: number) => void;
  onPin: (path: string) => void;
  onOpenFolder: (path: string) => void;
  onOpenPr: (url: string) => void;
}

/** A row's height before it is measured: one line of badges, the path and the note. */
const kEstimatedRowHeight = 78;
/** Rows built beyond each edge of the visible part, so a short scroll shows no blank. */
const kOverscanRows = 8;
/** The space under each row (rows are placed one under the other by the list). */
const kRowGap = 6;
/** The list's own padding at its top and bottom. */
const kListPaddingTop = 2;
const kListPaddingBottom = 8;

/** Focuses the row at `index` inside `list`; false when that row is not built. */
export function focusRowElement(list: HTMLElement | null, index: number): boolean {
  const row = list?.querySelector<HTMLElement>(`[data-row-index="${index}"]`);
  row?.focus();
  return row !== null && row !== undefined;
}

/** The rows to build: those `range` covers, and `keep` (the roving tab stop) wherever it lies. */
export function rowsToBuild(range: Range, keep: number): number[] {
  const rows = defaultRangeExtractor(range);
  if (keep < 0 || keep >= range.count || rows.includes(keep)) return rows;
  rows.push(keep);
  return rows.sort((a, b) => a - b);
}

export function ScanList(props: ScanListProps) {
  const { items, scrollArea, selected, focusedIndex, xrayId, pinning, t, onFocusRow } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const last = items.length - 1;
  const focusable = Math.min(Math.max(focusedIndex, 0), Math.max(last, 0));

  // A shorter or longer list keeps the focused row inside it.
  useEffect(() => {
    const clamped = items.length === 0 ? 0 : Math.min(focusedIndex, items.length - 1);
    if (clamped !== focusedIndex) onFocusRow(clamped);
    // Only a change of length moves the focused row.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [items.length]);

  // Kept while the list stands, so a redraw that changes no row measures nothing again.
  const itemKey = useCallback((index: number) => items[index]?.id ?? index, [items]);
  const extractRange = useCallback((range: Range) => rowsToBuild(range, focusable), [focusable]);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scrollArea,
    estimateSize: () => kEstimatedRowHeight + kRowGap,
    overscan: kOverscanRows,
    paddingStart: kListPaddingTop,
    paddingEnd: kListPaddingBottom,
    getItemKey: itemKey,
    rangeExtractor: extractRange,
  });

  // A key that moves the focus to a row not built yet waits for the next drawing of the list.
  const pendingFocus = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (pendingFocus.current === null) return;
    const target = pendingFocus.current;
    pendingFocus.current = null;
    focusRowElement(listRef.current, target);
  });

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
        if (!focusRowElement(listRef.current, target)) pendingFocus.current = target;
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

  return (
    <div
      className="item-list"
      role="listbox"
      aria-label={t.tabAll}
      ref={listRef}
      data-testid="item-list"
      style={{ height: virtualizer.getTotalSize() }}
    >
      {virtualizer.getVirtualItems().map((slot) => {
        const item = items[slot.index];
        if (item === undefined) return null;
        return (
          <div
            key={slot.key}
            className="item-slot"
            data-index={slot.index}
            ref={virtualizer.measureElement}
            style={{ transform: `translateY(${slot.start}px)` }}
          >
            <ItemRow
              item={item}
              index={slot.index}
              selected={selected.has(item.id)}
              focusable={slot.index === focusable}
              inXray={xrayId === item.id}
              pinBusy={pinning.has(item.path)}
              t={t}
              handlers={handlers}
            />
          </div>
        );
      })}
    </div>
  );
}
