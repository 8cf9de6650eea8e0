// The searchable select with the app's two fixed settings: no placeholder, a grey border.
// Everything else (single or multiple choice, options, value, menu parts) is the caller's.
import { useRef } from 'react';
import Select, {
  components as selectParts,
  type GroupBase,
  type MultiValueGenericProps,
  type SelectInstance,
  type MultiValueRemoveProps,
  type Props,
  type StylesConfig,
} from 'react-select';
import { frenchLiveMessages, frenchResultCount, removeLabel } from './select-messages';

const BORDER = 'rgb(75 85 99)';

/**
 * Whether the main pointer is a finger. The select's own test (can a touch event be made?) is true in
 * WebKitGTK on any desktop, so it would blur its input after each choice, as for a phone's keyboard,
 * and the next name typed would go nowhere.
 */
function hasCoarsePointer(): boolean {
  return (
    typeof window !== 'undefined' &&
    typeof window.matchMedia === 'function' &&
    window.matchMedia('(pointer: coarse)').matches
  );
}

function FrenchMultiValueRemove<Option, IsMulti extends boolean, Group extends GroupBase<Option>>(
  props: MultiValueRemoveProps<Option, IsMulti, Group>,
) {
  const label = props.selectProps.getOptionLabel(props.data);
  return (
    <selectParts.MultiValueRemove {...props} innerProps={{ ...props.innerProps, 'aria-label': removeLabel(label) }} />
  );
}

/** A chip too narrow for its label cuts it: the whole label shows under the pointer. */
function TitledMultiValueLabel<Option, IsMulti extends boolean, Group extends GroupBase<Option>>(
  props: MultiValueGenericProps<Option, IsMulti, Group>,
) {
  const label = props.selectProps.getOptionLabel(props.data as Option);
  // The select types the label's props narrowly; they reach its element whole.
  const innerProps = { ...props.innerProps, title: label } as MultiValueGenericProps<
    Option,
    IsMulti,
    Group
  >['innerProps'];
  return <selectParts.MultiValueLabel {...props} innerProps={innerProps} />;
}

export function ThemedSelect<
  Option,
  IsMulti extends boolean = false,
  Group extends GroupBase<Option> = GroupBase<Option>,
>(props: Props<Option, IsMulti, Group>) {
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
  const coarse = hasCoarsePointer();
  const select = useRef<SelectInstance<Option, IsMulti, Group>>(null);
  return (
    <Select<Option, IsMulti, Group>
      ref={select}
      blurInputOnSelect={coarse}
      captureMenuScroll={!coarse}
      ariaLiveMessages={frenchLiveMessages<Option, IsMulti, Group>()}
      screenReaderStatus={frenchResultCount}
      {...props}
      onKeyDown={(event) => {
        props.onKeyDown?.(event);
        // A dialog around the select hears Escape first and marks it handled, and the select then
        // ignores it; the dialog stays open for an open menu, which is folded here instead.
        if (event.key === 'Escape' && event.defaultPrevented && select.current?.props.menuIsOpen)
          select.current.onMenuClose();
      }}
      components={{
        MultiValueLabel: TitledMultiValueLabel,
        MultiValueRemove: FrenchMultiValueRemove,
        ...props.components,
      }}
      placeholder=""
      styles={styles}
    />
  );
}
