// The width a search box needs to show its whole placeholder, measured with the field's own font.
import { useLayoutEffect, useState, type RefObject } from "react";

/** Room the search field keeps at its end for its clear button, which the placeholder never uses. */
const kClearButtonRoom = 20;

let canvas: CanvasRenderingContext2D | null | undefined;

/** The width of `text` drawn in CSS font `font`, or null when the page cannot measure text. */
function textWidth(text: string, font: string): number | null {
  if (canvas === undefined) canvas = document.createElement("canvas").getContext("2d");
  if (canvas === null) return null;
  canvas.font = font;
  return canvas.measureText(text).width;
}

/**
 * The smallest width, in CSS pixels, of the box around `input` (the field's label with its icon,
 * gaps, padding and border) that shows the whole `placeholder`; null until measured. Measured
 * again whenever the placeholder changes (another language).
 */
export function usePlaceholderWidth(input: RefObject<HTMLInputElement>, placeholder: string): number | null {
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    const field = input.current;
    const box = field?.parentElement;
    if (field === null || field === undefined || box === null || box === undefined) return;
    const text = textWidth(placeholder, getComputedStyle(field).font);
    if (text === null) return;
    // Everything in the box but the field itself: icon, gap, padding and border.
    const around = box.getBoundingClientRect().width - field.getBoundingClientRect().width;
    const fieldStyle = getComputedStyle(field);
    const padding = parseFloat(fieldStyle.paddingLeft) + parseFloat(fieldStyle.paddingRight);
    setWidth(Math.ceil(text + padding + kClearButtonRoom + around));
  }, [input, placeholder]);
  return width;
}
