import { Platform, StyleSheet } from 'react-native';

export const mono = Platform.select({ web: 'ui-monospace, SFMono-Regular, Menlo, monospace', default: 'monospace' });

export const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 12, paddingHorizontal: 16, paddingBottom: 14, borderBottomWidth: 1 },
  back: { width: 38, height: 38, alignItems: 'center', justifyContent: 'center' },
  headRow: { flexDirection: 'row', justifyContent: 'space-between', alignItems: 'center' },
  texts: { flex: 1, minWidth: 0 },
  square: { width: 28, height: 28, borderRadius: 8, alignItems: 'center', justifyContent: 'center' },
  labelRow: { flexDirection: 'row', alignItems: 'center', gap: 10, paddingVertical: 6 },
  labelDot: { width: 12, height: 12, borderRadius: 6 },
  idRow: { flexDirection: 'row', alignItems: 'center', borderRadius: 8, paddingHorizontal: 12, paddingVertical: 10, marginTop: 10, gap: 8 },
  copy: { width: 28, height: 28, alignItems: 'center', justifyContent: 'center' },
  archives: { flexDirection: 'row', alignItems: 'center', gap: 10, borderWidth: 1, borderRadius: 10, padding: 14 },
  sheetTitle: { fontSize: 13, fontWeight: '700', letterSpacing: 1, marginBottom: 16 },
  field: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 10, marginTop: 8 },
  candidate: { flexDirection: 'row', alignItems: 'center', gap: 10, padding: 8, borderRadius: 8, marginTop: 4 },
  roles: { flexDirection: 'row', gap: 8, marginTop: 8 },
  roleOption: { flex: 1, borderRadius: 8, borderWidth: 1.5, paddingVertical: 10, alignItems: 'center' },
  button: { borderRadius: 10, paddingVertical: 14, alignItems: 'center', marginTop: 16 },
  colors: { flexDirection: 'row', flexWrap: 'wrap', gap: 10, marginTop: 16 },
  swatch: { width: 28, height: 28, borderRadius: 14 },
});
