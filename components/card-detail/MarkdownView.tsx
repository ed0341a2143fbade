// GitHub-flavoured Markdown of a card description. The text comes from other members of the
// project: raw HTML is dropped, links only open through the link opener and only for web, mail
// and phone addresses, and images only load from web addresses or the server.
import { memo, type CSSProperties, type ReactNode } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { ouvrirLien } from '../../lib/links';
import type { Palette } from '../../lib/theme';
import { safeImageSrc, safeLinkHref } from '../../lib/board/markdownSafety';

export const MD_LINK_ATTR = 'data-md-link';

// The font the rest of the interface's text uses (DOM elements do not inherit it from the views).
const FONT_STACK = '-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif';

/** True when a press started on a Markdown link (the box around it must not open the editor). */
export function pressOnLink(target: unknown): boolean {
  const el = target as { closest?: (s: string) => unknown } | null;
  return !!el && typeof el.closest === 'function' && !!el.closest(`[${MD_LINK_ATTR}]`);
}

function styles(c: Palette): Record<string, CSSProperties> {
  const base: CSSProperties = { fontSize: 13, lineHeight: '19px', color: c.text, margin: 0 };
  return {
    // Start-aligned whatever holds it: inside a button the engines centre text.
    root: { ...base, fontFamily: FONT_STACK, background: 'transparent', wordBreak: 'break-word', textAlign: 'start' },
    p: { ...base, marginBottom: 4 },
    h1: { ...base, fontSize: 16, fontWeight: 700, marginBottom: 4 },
    h2: { ...base, fontSize: 15, fontWeight: 700, marginBottom: 4 },
    h3: { ...base, fontSize: 14, fontWeight: 600, marginBottom: 4 },
    h4: { ...base, fontSize: 13, fontWeight: 600, marginBottom: 4 },
    h5: { ...base, fontSize: 13, fontWeight: 600, color: c.textSecondary, marginBottom: 4 },
    h6: { ...base, fontSize: 12, fontWeight: 600, color: c.textMuted, marginBottom: 4 },
    li: { ...base },
    list: { ...base, paddingLeft: 20, marginBottom: 4 },
    code: { fontSize: 11, background: c.surfaceAlt, borderRadius: 3, padding: '0 3px', fontFamily: 'monospace', color: c.text },
    pre: { background: c.surfaceAlt, borderRadius: 6, padding: 8, margin: '0 0 4px 0', overflowX: 'auto', fontFamily: 'monospace' },
    blockquote: { borderLeft: `2px solid ${c.border}`, paddingLeft: 8, margin: '0 0 4px 0', background: 'transparent' },
    link: { color: c.brandText, textDecoration: 'underline', cursor: 'pointer' },
    em: { fontStyle: 'italic', color: c.textSecondary },
    strong: { fontWeight: 700 },
    table: { borderCollapse: 'collapse', marginBottom: 4, fontSize: 13, color: c.text },
    cell: { border: `1px solid ${c.border}`, padding: '4px 8px', textAlign: 'left' },
    img: { maxWidth: '100%', borderRadius: 6 },
    hr: { border: 0, borderTop: `1px solid ${c.border}`, margin: '6px 0' },
  };
}

export interface MarkdownViewProps {
  text: string;
  colors: Palette;
  serverUrl: string;
}

// Parsing is the dear part of a render: the sheet's other renders leave an unchanged text alone.
export const MarkdownView = memo(function MarkdownView({ text, colors, serverUrl }: MarkdownViewProps) {
  const s = styles(colors);
  const open = (href: string | null) => {
    if (href) void ouvrirLien(href);
  };
  const components: Components = {
    p: ({ children }) => <p style={s.p}>{children}</p>,
    h1: ({ children }) => <h1 style={s.h1}>{children}</h1>,
    h2: ({ children }) => <h2 style={s.h2}>{children}</h2>,
    h3: ({ children }) => <h3 style={s.h3}>{children}</h3>,
    h4: ({ children }) => <h4 style={s.h4}>{children}</h4>,
    h5: ({ children }) => <h5 style={s.h5}>{children}</h5>,
    h6: ({ children }) => <h6 style={s.h6}>{children}</h6>,
    ul: ({ children }) => <ul style={s.list}>{children}</ul>,
    ol: ({ children }) => <ol style={s.list}>{children}</ol>,
    li: ({ children }) => <li style={s.li}>{children}</li>,
    blockquote: ({ children }) => <blockquote style={s.blockquote}>{children}</blockquote>,
    pre: ({ children }) => <pre style={s.pre}>{children}</pre>,
    code: ({ children, className }) => <code className={className} style={className ? undefined : s.code}>{children}</code>,
    em: ({ children }) => <em style={s.em}>{children}</em>,
    strong: ({ children }) => <strong style={s.strong}>{children}</strong>,
    table: ({ children }) => <table style={s.table}>{children}</table>,
    th: ({ children }) => <th style={{ ...s.cell, fontWeight: 700 }}>{children}</th>,
    td: ({ children }) => <td style={s.cell}>{children}</td>,
    hr: () => <hr style={s.hr} />,
    // No href on the element: the view itself can never navigate, not even by a middle click.
    a: ({ href, children }) => {
      const safe = safeLinkHref(href);
      const props = { [MD_LINK_ATTR]: safe ?? '' };
      return (
        <a
          {...props}
          role="link"
          tabIndex={0}
          style={s.link}
          onClick={(e) => {
            e.preventDefault();
            e.stopPropagation();
            open(safe);
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') open(safe);
          }}
        >
          {children as ReactNode}
        </a>
      );
    },
    img: ({ src, alt }) => {
      const safe = safeImageSrc(typeof src === 'string' ? src : null, serverUrl);
      return safe ? <img src={safe} alt={alt ?? ''} style={s.img} referrerPolicy="no-referrer" /> : null;
    },
  };
  return (
    <div style={s.root} data-testid="markdown">
      <ReactMarkdown
        remarkPlugins={[remarkGfm]}
        skipHtml
        components={components}
        urlTransform={(url) => url}
      >
        {text}
      </ReactMarkdown>
    </div>
  );
});

export default MarkdownView;
