import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { I18nextProvider, useTranslation } from 'react-i18next';

vi.mock('@react-native-async-storage/async-storage', () => ({
  default: { getItem: vi.fn(async () => null), setItem: vi.fn(async () => undefined) },
}));

import i18n from './index';

function Label({ k, testId }: { k: string; testId: string }) {
  const { t } = useTranslation();
  return <span data-testid={testId}>{t(k)}</span>;
}

afterEach(async () => {
  cleanup();
  await act(() => i18n.changeLanguage('en'));
});

describe('screens under the translation provider', () => {
  it('all change at once when the language changes', async () => {
    render(
      <I18nextProvider i18n={i18n}>
        <Label k="tabs.tasks" testId="tab" />
        <Label k="settings.language" testId="page" />
      </I18nextProvider>,
    );
    expect(screen.getByTestId('tab').textContent).toBe('Tasks');
    expect(screen.getByTestId('page').textContent).toBe('Language');

    await act(() => i18n.changeLanguage('ko'));

    expect(screen.getByTestId('tab').textContent).toBe('할 일');
    expect(screen.getByTestId('page').textContent).toBe('언어');
  });

  it('reach the instance through the hook without a provider too', async () => {
    render(<Label k="tabs.calendar" testId="cal" />);
    expect(screen.getByTestId('cal').textContent).toBe('Calendar');
    await act(() => i18n.changeLanguage('fr'));
    expect(screen.getByTestId('cal').textContent).toBe('Calendrier');
  });
});
