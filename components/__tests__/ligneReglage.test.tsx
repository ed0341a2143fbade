import { cleanup, fireEvent, render } from '@testing-library/react';
import { Text } from 'react-native';
import { afterEach, describe, expect, it, vi } from 'vitest';
import LigneReglage from '../LigneReglage';
import SectionReglages from '../SectionReglages';
import { lightColors } from '../../lib/theme';

vi.mock('../../stores/prefs', () => ({ usePrefsStore: () => undefined }));
afterEach(cleanup);

describe('LigneReglage', () => {
  it.each([
    { name: 'pressable', props: { onPress: () => {} }, role: 'button', selected: null, chevron: true },
    { name: 'radio, not selected', props: { onPress: () => {}, selectionne: false }, role: 'radio', selected: 'false', chevron: true },
    { name: 'radio, selected', props: { onPress: () => {}, selectionne: true }, role: 'radio', selected: 'true', chevron: true },
    { name: 'with an accessory', props: { onPress: () => {}, accessoire: <Text>ON</Text> }, role: 'button', selected: null, chevron: false },
    { name: 'plain', props: {}, role: null, selected: null, chevron: false },
  ])('$name', ({ props, role, selected, chevron }) => {
    const { container } = render(<LigneReglage libelle="Theme" valeur="Dark" description="How it looks" colors={lightColors} {...props} />);
    const row = container.querySelector('[role]');
    expect(row?.getAttribute('role') ?? null).toBe(role);
    if (role) {
      expect(row?.getAttribute('aria-label')).toBe('Theme, Dark, How it looks');
      const state = row?.getAttribute('aria-selected') ?? row?.getAttribute('aria-checked') ?? null;
      expect(state).toBe(selected);
    }
    expect(container.textContent?.includes('›')).toBe(chevron);
  });

  it('a disabled row ignores presses and is dimmed; a destructive label uses dangerText', () => {
    const onPress = vi.fn();
    const { container, getByText } = render(
      <LigneReglage libelle="Delete" colors={lightColors} onPress={onPress} desactive destructive />,
    );
    const row = container.querySelector('[role="button"]') as HTMLElement;
    fireEvent.click(row);
    expect(onPress).not.toHaveBeenCalled();
    expect(row.getAttribute('aria-disabled')).toBe('true');
    expect(getComputedStyle(row).opacity).toBe('0.4');
    expect(getComputedStyle(getByText('Delete')).color).toMatch(/^rgba?\(160, 0, 0(, 1(\.00)?)?\)$/);
  });
});

describe('SectionReglages', () => {
  it('upper-cases its title', () => {
    const { getByText } = render(
      <SectionReglages titre="Account" colors={lightColors}>
        <Text>row</Text>
      </SectionReglages>,
    );
    expect(getByText('ACCOUNT')).toBeTruthy();
  });
});
