// A label as wide as the widest of the texts it may show, so that the control holding it keeps its
// width (and what sits beside it keeps its place) when the text changes: the other texts take
// room without being seen, read or found in the page's text.
interface StableLabelProps {
  /** The text shown. */
  text: string;
  /** Every text the label may show; `text` need not be among them. */
  texts: readonly string[];
}

export function StableLabel({ text, texts }: StableLabelProps) {
  return (
    <span className="stable-label">
      {texts.map((other, index) => (
        <span key={index} className="stable-label-room" data-text={other} aria-hidden="true" />
      ))}
      <span className="stable-label-text">{text}</span>
    </span>
  );
}
