interface CapsProps {
  text: string;
  className?: string;
}

/**
 * A text shown in capitals (with the caller's letter spacing) but read in its own case: screen readers take the
 * capitals CSS draws for the words themselves and spell "PAUSE" out, so the drawn copy is hidden from them and
 * an unseen copy in normal case is what they read.
 */
export function Caps({ text, className = '' }: CapsProps) {
  return (
    <>
      <span aria-hidden className={`uppercase ${className}`}>
        {text}
      </span>
      <span className="sr-only">{text}</span>
    </>
  );
}
