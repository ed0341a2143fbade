// The first tab: the task board.
export { default } from '../../../components/board/TasksScreen';
