// Finding elements in the page the way a user and a screen reader do: by role and name, label or text.
// The look-up runs inside the page (one script) and hands back WebDriver element references.

export type NameMatcher = string | RegExp;

export interface QueryOptions {
  /** Whole-text match instead of a case-insensitive substring (strings only). */
  exact?: boolean;
}

export type Query =
  | { kind: 'role'; role: string; name?: NameMatcher; exact?: boolean }
  | { kind: 'label'; label: NameMatcher; exact?: boolean }
  | { kind: 'text'; text: NameMatcher; exact?: boolean }
  | { kind: 'css'; selector: string; text?: NameMatcher };

/** The matcher in a form that crosses into the page. */
export const serializeMatcher = (matcher: NameMatcher | undefined, exact = false) =>
  matcher === undefined
    ? null
    : matcher instanceof RegExp
      ? { regex: matcher.source, flags: matcher.flags }
      : { text: matcher, exact };

export const serializeQuery = (query: Query) => {
  switch (query.kind) {
    case 'role':
      return { kind: 'role', role: query.role, name: serializeMatcher(query.name, query.exact) };
    case 'label':
      return { kind: 'label', name: serializeMatcher(query.label, query.exact) };
    case 'text':
      return { kind: 'text', name: serializeMatcher(query.text, query.exact) };
    case 'css':
      return { kind: 'css', selector: query.selector, name: serializeMatcher(query.text) };
  }
};

export const describeQuery = (query: Query) => {
  const show = (m: NameMatcher | undefined) => (m === undefined ? '' : m instanceof RegExp ? ` ${m}` : ` "${m}"`);
  switch (query.kind) {
    case 'role':
      return `role ${query.role}${show(query.name)}`;
    case 'label':
      return `label${show(query.label)}`;
    case 'text':
      return `text${show(query.text)}`;
    case 'css':
      return `css ${query.selector}${show(query.text)}`;
  }
};

/**
 * Body of the in-page look-up. Arguments: the serialized query, the scope element or null, and
 * whether hidden elements count. Returns the matching elements in document order, innermost
 * first for text queries. Accessible names are a simplified form of the usual computation:
 * aria-labelledby, aria-label, associated labels, then the content for roles named by it.
 */
export const FIND_SCRIPT = String.raw`
const [query, scope, includeHidden] = arguments;
const root = scope || document;
const norm = (s) => (s || '').replace(/\s+/g, ' ').trim();
const matches = (value, m) => {
  if (!m) return true;
  const text = norm(value);
  if (m.regex !== undefined) return new RegExp(m.regex, m.flags).test(text);
  return m.exact ? text === norm(m.text) : text.toLowerCase().includes(norm(m.text).toLowerCase());
};
const visible = (el) => {
  if (!el.isConnected || el.getClientRects().length === 0) return false;
  const style = getComputedStyle(el);
  return style.visibility !== 'hidden' && style.display !== 'none';
};
const hiddenFromTree = (el) => el.closest('[aria-hidden="true"]') !== null;
const contentText = (el) => {
  let out = '';
  for (const node of el.childNodes) {
    if (node.nodeType === 3) out += node.data;
    else if (node.nodeType === 1) {
      if (node.getAttribute('aria-hidden') === 'true') continue;
      if (node.tagName === 'IMG') out += node.getAttribute('alt') || '';
      else out += ' ' + (node.getAttribute('aria-label') || contentText(node)) + ' ';
    }
  }
  return out;
};
const labelledText = (el) => {
  const ids = el.getAttribute('aria-labelledby');
  if (ids) {
    const text = ids.split(/\s+/).map((id) => document.getElementById(id)).filter(Boolean).map(contentText).join(' ');
    if (norm(text)) return text;
  }
  const aria = el.getAttribute('aria-label');
  if (norm(aria)) return aria;
  if (el.labels && el.labels.length) return Array.from(el.labels).map(contentText).join(' ');
  return '';
};
const implicitRole = (el) => {
  const tag = el.tagName.toLowerCase();
  const type = (el.getAttribute('type') || '').toLowerCase();
  switch (tag) {
    case 'button': return 'button';
    case 'a': return el.hasAttribute('href') ? 'link' : '';
    case 'h1': case 'h2': case 'h3': case 'h4': case 'h5': case 'h6': return 'heading';
    case 'li': return 'listitem';
    case 'ul': case 'ol': return 'list';
    case 'section': return labelledText(el) ? 'region' : '';
    case 'form': return labelledText(el) ? 'form' : '';
    case 'dialog': return 'dialog';
    case 'nav': return 'navigation';
    case 'article': return 'article';
    case 'fieldset': return 'group';
    case 'aside': return 'complementary';
    case 'main': return 'main';
    case 'textarea': return 'textbox';
    case 'select': return el.multiple || el.size > 1 ? 'listbox' : 'combobox';
    case 'option': return 'option';
    case 'img': return 'img';
    case 'table': return 'table';
    case 'tr': return 'row';
    case 'td': return 'cell';
    case 'th': return 'columnheader';
    case 'input':
      if (type === 'checkbox') return 'checkbox';
      if (type === 'radio') return 'radio';
      if (['button', 'submit', 'reset', 'image'].includes(type)) return 'button';
      if (type === 'hidden') return '';
      return 'textbox';
    default: return '';
  }
};
const roleOf = (el) => (el.getAttribute('role') || '').split(/\s+/)[0] || implicitRole(el);
const namedByContent = ['button', 'link', 'heading', 'listitem', 'option', 'checkbox', 'radio', 'tab', 'menuitem', 'cell', 'columnheader', 'row'];
const nameOf = (el, role) => {
  const labelled = labelledText(el);
  if (norm(labelled)) return labelled;
  if (el.tagName === 'INPUT' && ['button', 'submit', 'reset'].includes(el.type)) return el.value;
  if (namedByContent.includes(role)) return contentText(el);
  return el.getAttribute('title') || '';
};
const all = Array.from(root.querySelectorAll(query.kind === 'css' ? query.selector : '*'));
const shown = (el) => includeHidden || (visible(el) && !hiddenFromTree(el));
let found;
if (query.kind === 'role') {
  found = all.filter((el) => roleOf(el) === query.role && shown(el) && matches(nameOf(el, query.role), query.name));
} else if (query.kind === 'label') {
  found = all.filter((el) => {
    if (!/^(INPUT|SELECT|TEXTAREA)$/.test(el.tagName) && !el.hasAttribute('role') && !el.isContentEditable) return false;
    const label = labelledText(el);
    return norm(label) !== '' && matches(label, query.name) && shown(el);
  });
} else if (query.kind === 'text') {
  const hits = all.filter((el) => !/^(SCRIPT|STYLE|HEAD|TITLE)$/.test(el.tagName) && matches(el.textContent, query.name));
  found = hits.filter((el) => !hits.some((other) => other !== el && el.contains(other))).filter(shown);
} else {
  found = all.filter((el) => shown(el) && matches(el.textContent, query.name));
}
return found;
`;
