// The searchable select with the app's two fixed settings: no placeholder, a grey border.
// Everything else (single or multiple choice, options, value, menu parts) is the caller's.
import Select, { type GroupBase, type Props, type StylesConfig } from 'react-select';

const BORDER = 'rgb(75 85 99)';

export function ThemedSelect<Option, IsMulti extends boolean = false, Group extends GroupBase<Option> = GroupBase<Option>>(
  props: Props<Option, IsMulti, Group>,
) {
  const callerControl = props.styles?.control;
  const callerInput = props.styles?.input;
  const styles: StylesConfig<Option, IsMulti, Group> = {
    ...props.styles,
    control: (base, state) => ({
      ...(callerControl ? callerControl(base, state) : base),
      borderColor: BORDER,
      '&:hover': { borderColor: BORDER },
    }),
    // The control draws the focus; the sheet's ring for focused inputs would draw a second box inside it.
    input: (base, state) => ({
      ...(callerInput ? callerInput(base, state) : base),
      'input:focus, input[type]:focus': { boxShadow: 'none' },
    }),
  };
  return <Select<Option, IsMulti, Group> {...props} placeholder="" styles={styles} />;
}
