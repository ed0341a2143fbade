import { View } from 'react-native';

// Start screen: the brand red until the interface proper is mounted.
export default function RootLayout() {
  return <View style={{ flex: 1, backgroundColor: '#A00000' }} />;
}
