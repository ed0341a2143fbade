// The card sheet over the board, memoised: paging and typing on the board leave it alone.
import { memo } from 'react';
import { CardDetail, type CardDetailProps } from '../card-detail/CardDetail';

export const BoardSheet = memo(function BoardSheet(p: CardDetailProps) {
  return <CardDetail {...p} />;
});
