interface DrawnTextProps {
  text: string;
  className?: string;
}

/**
 * A text for the eye only, drawn by CSS from an attribute. `aria-hidden` alone does not keep a text from screen
 * readers in WebKitGTK: a hidden element's text still reaches the text of the element around it, where it is
 * read again after the name that already says it (and spelled out letter by letter when in capitals).
 */
export function DrawnText({ text, className = '' }: DrawnTextProps) {
  return <span aria-hidden data-text={text} className={`before:content-[attr(data-text)] ${className}`} />;
}
