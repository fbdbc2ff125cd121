import { DrawnText } from './DrawnText';

interface CapsProps {
  text: string;
  className?: string;
}

/**
 * A text shown in capitals but read in its own case: screen readers take the capitals CSS draws for the words
 * themselves and spell "ACTIVE" out letter by letter. The capitals are drawn from an attribute, hidden from
 * them, and the words in the page are an unseen copy in normal case, so the text is in the page once.
 */
export function Caps({ text, className = '' }: CapsProps) {
  return (
    <>
      <DrawnText text={text} className={`uppercase ${className}`} />
      <span className="sr-only">{text}</span>
    </>
  );
}
