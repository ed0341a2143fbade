import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('@expo/vector-icons', () => ({ Feather: ({ name }: { name: string }) => <span data-icon={name} /> }));

import i18n from '../../i18n';
import ReadOnlyBanner from '../ReadOnlyBanner';
import MentionReservee from '../MentionReservee';

afterEach(cleanup);

const TITLE = 'Read-only project';
const BODY = 'This shared project is read-only as long as none of its owners has an up-to-date membership.';
const OWNER = 'To edit the project again, remove the other members.';
const MEMBER = 'Only an owner can fix this. You can still read everything.';
const RESERVED = 'Reserved for Marrowvale members';
const AI = 'The association pays for the computing behind AI.';
const SHARING = 'The association pays for hosting shared projects.';

describe('membership notices', () => {
  it.each([
    ['proprietaire', OWNER],
    ['membre', MEMBER],
    ['other', MEMBER],
  ])('ReadOnlyBanner %s', async (variante, last) => {
    await i18n.changeLanguage('en');
    const view = render(<ReadOnlyBanner variante={variante} />);
    const root = view.getByTestId('read-only-banner');
    expect(root.textContent).toBe(TITLE + BODY + last);
    expect(root.querySelector('[data-icon="eye"]')).not.toBeNull();
    expect(view.getByRole('alert').textContent).toBe(TITLE);
  });

  it.each([
    ['ia', AI],
    ['partage', SHARING],
    ['other', SHARING],
  ])('MentionReservee %s', async (pourquoi, reason) => {
    await i18n.changeLanguage('en');
    const view = render(<MentionReservee pourquoi={pourquoi} />);
    const root = view.getByTestId('mention-reservee');
    expect(root.textContent).toBe(RESERVED + reason);
    expect(root.querySelector('[data-icon="lock"]')).not.toBeNull();
  });
});
