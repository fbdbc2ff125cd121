/**
 * Finds texts a component shows without the catalog: JSX text, the text attributes (aria-label, title,
 * placeholder, alt…) and the text props of our own components, and strings a JSX expression puts on the page
 * (`{isOpen ? 'Hide' : 'Show'}`). Texts written through the macros (t`…`, t({…}), plural, msg) are fine.
 * Used by the tests; the page never loads it.
 */
import { parse } from '@babel/parser';

const TEXT_ATTRIBUTES = new Set([
  'aria-label',
  'aria-description',
  'aria-valuetext',
  'aria-placeholder',
  'aria-roledescription',
  'title',
  'placeholder',
  'alt',
  // Our components' props that reach the page as text.
  'label',
  'description',
  'subtitle',
]);
const MACROS = new Set(['t', 'plural', 'select', 'selectOrdinal', 'msg', 'defineMessage']);
const WORDY = /\p{L}/u;

export interface Unlocalized {
  file: string;
  line: number;
  text: string;
}

type Node = { type: string; loc?: { start: { line: number } } | null; [key: string]: unknown };

const isNode = (value: unknown): value is Node =>
  typeof value === 'object' && value !== null && typeof (value as Node).type === 'string';

/** The strings an expression can evaluate to, following conditionals, `&&`/`||`/`??` and `+`; calls (the
 * macros among them) are not followed. */
function resultStrings(node: Node, found: Node[]): void {
  switch (node.type) {
    case 'StringLiteral':
    case 'TemplateLiteral':
      found.push(node);
      return;
    case 'ConditionalExpression':
      resultStrings(node.consequent as Node, found);
      resultStrings(node.alternate as Node, found);
      return;
    case 'BinaryExpression':
      if (node.operator !== '+') return;
      resultStrings(node.left as Node, found);
      resultStrings(node.right as Node, found);
      return;
    case 'LogicalExpression':
      resultStrings(node.left as Node, found);
      resultStrings(node.right as Node, found);
      return;
    default:
      return;
  }
}

function literalText(node: Node): string {
  if (node.type === 'StringLiteral') return String(node.value);
  if (node.type === 'TemplateLiteral') {
    return (node.quasis as { value: { cooked: string } }[]).map((quasi) => quasi.value.cooked).join('…');
  }
  return '';
}

export function findUnlocalized(source: string, file: string): Unlocalized[] {
  const ast = parse(source, { sourceType: 'module', plugins: ['typescript', 'jsx'] });
  const problems: Unlocalized[] = [];
  const report = (node: Node, text: string) => {
    const shown = text.replace(/\s+/g, ' ').trim();
    if (WORDY.test(shown)) problems.push({ file, line: node.loc?.start.line ?? 0, text: shown });
  };
  const reportExpression = (expression: unknown) => {
    if (!isNode(expression)) return;
    const found: Node[] = [];
    resultStrings(expression, found);
    for (const node of found) report(node, literalText(node));
  };

  const visit = (node: Node): void => {
    if (node.type === 'TaggedTemplateExpression' && isNode(node.tag) && MACROS.has(String(node.tag.name))) return;
    if (node.type === 'CallExpression' && isNode(node.callee) && MACROS.has(String(node.callee.name))) return;
    if (node.type === 'JSXText') report(node, String(node.value));
    if (node.type === 'JSXElement' || node.type === 'JSXFragment') {
      for (const child of node.children as Node[]) {
        if (child.type === 'JSXExpressionContainer') reportExpression(child.expression);
      }
    }
    if (node.type === 'JSXAttribute' && isNode(node.name) && TEXT_ATTRIBUTES.has(String(node.name.name))) {
      const value = node.value;
      if (isNode(value) && value.type === 'StringLiteral') report(value, String(value.value));
      if (isNode(value) && value.type === 'JSXExpressionContainer') reportExpression(value.expression);
    }
    for (const [key, value] of Object.entries(node)) {
      if (key === 'loc' || key === 'leadingComments' || key === 'trailingComments') continue;
      if (Array.isArray(value)) value.filter(isNode).forEach(visit);
      else if (isNode(value)) visit(value);
    }
  };
  visit(ast.program as unknown as Node);
  return problems.sort((a, b) => a.line - b.line);
}
