import { describe, expect, it } from 'vitest';
import { safeLinkHref } from '../../../lib/board/markdownSafety';

describe('mail links from a description', () => {
  it.each([
    ['mailto:a@b.example?subject=Hi%20there&body=Line%0A2', 'mailto:a@b.example?subject=Hi%20there&body=Line%0A2'],
    ['mailto:a@b.example?attach=/etc/passwd', 'mailto:a@b.example'],
    ['mailto:a@b.example?subject=Hi&attach=file:///home/u/.ssh/id_rsa&body=x', 'mailto:a@b.example?subject=Hi&body=x'],
    ['mailto:a@b.example?Attachment=%2Fetc%2Fpasswd&CC=c@d.example&BCC=e@f.example', 'mailto:a@b.example?CC=c@d.example&BCC=e@f.example'],
    ['mailto:a@b.example?%61ttach=/x&subject=s', 'mailto:a@b.example?subject=s'],
    ['mailto:a@b.example?to=evil@x.example&subject=s', 'mailto:a@b.example?subject=s'],
    ['mailto:a@b.example,c@d.example', 'mailto:a@b.example,c@d.example'],
    ['mailto:a@b.example?subject=s#frag', 'mailto:a@b.example?subject=s'],
    ['mailto:a@b.example?%E0=1&body=b', 'mailto:a@b.example?body=b'],
  ])('%s → %s', (href, out) => expect(safeLinkHref(href)).toBe(out));
});
