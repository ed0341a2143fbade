// Styles in a palette's colours, compiled once per palette: a compiled style costs nothing to apply,
// an inline one is worked out again at every drawing, which long lists and grids feel.
import { StyleSheet } from 'react-native';
import type { Palette } from './theme';

export function themedStyles<T extends StyleSheet.NamedStyles<T>>(make: (c: Palette) => T): (c: Palette) => T {
  const made = new WeakMap<Palette, T>();
  return (c) => {
    let styles = made.get(c);
    if (!styles) {
      styles = StyleSheet.create(make(c));
      made.set(c, styles);
    }
    return styles;
  };
}
